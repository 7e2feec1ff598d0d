import { fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { describe, expect, it } from "vitest";
import { OnScreenKeyboard, deleteFromInput, insertIntoInput, turkishUpper } from "./OnScreenKeyboard";

function Field() {
  const [value, setValue] = useState("");
  const ref = useRef<HTMLInputElement>(null);
  return (
    <>
      <input ref={ref} aria-label="alan" value={value} onChange={(e) => setValue(e.target.value)} />
      <OnScreenKeyboard
        onText={(t) => insertIntoInput(ref.current!, t)}
        onDelete={() => deleteFromInput(ref.current!)}
        onClose={() => {}}
      />
    </>
  );
}

const press = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));

describe("OnScreenKeyboard", () => {
  it.each([
    ["i", "İ"],
    ["ı", "I"],
    ["ş", "Ş"],
    ["ğ", "Ğ"],
    ["q", "Q"],
  ])("upper-cases %s as %s", (lower, upper) => {
    expect(turkishUpper(lower)).toBe(upper);
  });

  it("shift is one-shot and follows Turkish rules", () => {
    render(<Field />);
    press("ABC");
    expect(screen.getByRole("button", { name: "İ" })).toBeTruthy();
    press("İ");
    press("i");
    press("ABC");
    press("I");
    press("ı");
    expect((screen.getByLabelText("alan") as HTMLInputElement).value).toBe("İiIı");
    expect(screen.getByRole("button", { name: "ABC" })).toBeTruthy();
  });

  it("shift stays on across digits and symbols until a letter is typed", () => {
    render(<Field />);
    press("ABC");
    press("1");
    press("@");
    press("Ş");
    expect((screen.getByLabelText("alan") as HTMLInputElement).value).toBe("1@Ş");
  });

  it("inserts at the caret replacing the selection, and deletes the selection or the character before the caret", () => {
    render(<Field />);
    const input = screen.getByLabelText("alan") as HTMLInputElement;
    for (const key of ["a", "b", "c", "d"]) press(key);
    input.setSelectionRange(1, 3);
    press("x");
    expect(input.value).toBe("axd");
    expect(input.selectionStart).toBe(2);
    press("sil");
    expect(input.value).toBe("ad");
    input.setSelectionRange(0, 0);
    press("sil");
    expect(input.value).toBe("ad");
    input.setSelectionRange(0, 2);
    press("sil");
    expect(input.value).toBe("");
    press("boşluk");
    expect(input.value).toBe(" ");
  });
});
