export const PIN_FORMAT_TEXT = "Pin 4 haneli sayı olmalı.";
export const PIN_TAKEN_TEXT = "Bu pin başka bir kullanıcıda kayıtlı. Farklı bir pin belirleyin.";

/** Keeps digits only, at most four. */
export function pinInput(value: string): string {
  return value.replace(/\D/g, "").slice(0, 4);
}

export const isPin = (value: string) => /^\d{4}$/.test(value);

/** First letters of the first two words, upper case by Turkish rules; "?" when none. */
export function initials(name: string): string {
  const letters = name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => w[0])
    .join("");
  return letters === "" ? "?" : letters.toLocaleUpperCase("tr-TR");
}

/** The editor's checks before the PIN availability; null when all pass. */
export function editorError(input: { name: string; password: string; pin: string; adding: boolean }): string | null {
  if (input.name.trim().length < 2) return "Ad soyad yazın.";
  if ((input.adding || input.password !== "") && input.password.length < 8) return "Şifre en az 8 karakter olmalı.";
  if ((input.adding || input.pin !== "") && !isPin(input.pin)) return PIN_FORMAT_TEXT;
  return null;
}
