// A section whose code is fetched the first time it opens, so that the home screen
// does not parse and hold what it does not show (charts are the largest part).
import { lazy, Suspense, type ComponentType } from "react";
import type { SectionProps } from "../core/shell/sections";

export function lazySection(load: () => Promise<ComponentType<SectionProps>>): ComponentType<SectionProps> {
  const Section = lazy(() => load().then((component) => ({ default: component })));
  return function LazySection(props: SectionProps) {
    return (
      <Suspense fallback={<p className="vp-section-loading">Yükleniyor…</p>}>
        <Section {...props} />
      </Suspense>
    );
  };
}
