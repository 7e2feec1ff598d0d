// Turkish touch keyboard. It never takes the focus away from the field being
// typed into; its owner decides where the text goes (see insertIntoInput).
import { useState, type PointerEvent } from "react";
import "./OnScreenKeyboard.css";

const LETTER_ROWS = ["qwertyuıopğü", "asdfghjklşi", "zxcvbnmöç"];
const DIGITS = "1234567890";

/** Upper case by Turkish rules: i → İ, ı → I. */
export function turkishUpper(letter: string): string {
  if (letter === "i") return "İ";
  if (letter === "ı") return "I";
  return letter.toLocaleUpperCase("tr-TR");
}

export interface OnScreenKeyboardProps {
  onText(text: string): void;
  onDelete(): void;
  onClose(): void;
}

// Pressing a key must not move the focus out of the field.
const keepFocus = (event: PointerEvent) => event.preventDefault();

export function OnScreenKeyboard({ onText, onDelete, onClose }: OnScreenKeyboardProps) {
  const [shift, setShift] = useState(false);

  const letter = (key: string) => {
    onText(shift ? turkishUpper(key) : key);
    setShift(false);
  };

  const key = (label: string, action: () => void, className = "", name?: string) => (
    <button
      key={label}
      type="button"
      className={`vp-key ${className}`}
      aria-label={name}
      onPointerDown={keepFocus}
      onMouseDown={(e) => e.preventDefault()}
      onClick={action}
    >
      {label}
    </button>
  );

  return (
    <div className="vp-keyboard" role="group" aria-label="Ekran klavyesi">
      <div className="vp-key-row">{Array.from(DIGITS, (d) => key(d, () => onText(d)))}</div>
      {LETTER_ROWS.map((row) => (
        <div className="vp-key-row" key={row}>
          {Array.from(row, (l) => {
            const cap = shift ? turkishUpper(l) : l;
            return key(cap, () => letter(l));
          })}
        </div>
      ))}
      <div className="vp-key-row">
        {key(shift ? "abc" : "ABC", () => setShift((s) => !s), `vp-key-wide${shift ? " vp-key-on" : ""}`)}
        {key("@", () => onText("@"))}
        {key(".", () => onText("."))}
        {key("boşluk", () => onText(" "), "vp-key-space")}
        {key("sil", onDelete, "vp-key-wide")}
        {key("kapat", onClose, "vp-key-wide")}
      </div>
    </div>
  );
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

// React follows a field's value through its own setter; going through the
// prototype's setter and an input event makes the change visible to onChange.
function setFieldValue(field: TextField, value: string): void {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, value);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

function selection(field: TextField): [number, number] {
  const length = field.value.length;
  return [field.selectionStart ?? length, field.selectionEnd ?? length];
}

/** Inserts text at the caret, replacing the selection, and leaves the caret after it. */
export function insertIntoInput(field: TextField, text: string): void {
  const [start, end] = selection(field);
  setFieldValue(field, field.value.slice(0, start) + text + field.value.slice(end));
  field.setSelectionRange(start + text.length, start + text.length);
}

/** Deletes the selection, else the character before the caret. */
export function deleteFromInput(field: TextField): void {
  const [start, end] = selection(field);
  if (start !== end) {
    setFieldValue(field, field.value.slice(0, start) + field.value.slice(end));
    field.setSelectionRange(start, start);
  } else if (start > 0) {
    const before = Array.from(field.value.slice(0, start));
    before.pop();
    const head = before.join("");
    setFieldValue(field, head + field.value.slice(start));
    field.setSelectionRange(head.length, head.length);
  }
}
