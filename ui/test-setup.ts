import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// A busy two-core CI machine can take longer than the default second to draw a screen;
// waits still end as soon as what they look for appears.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  localStorage.clear();
});
