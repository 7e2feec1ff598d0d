// Inside the desktop program the page has no context menu and no developer tools.

const DEVTOOLS_KEYS = new Set(["I", "J", "C", "K"]);

function isDevtoolsShortcut(event: KeyboardEvent): boolean {
  if (event.key === "F12") return true;
  const key = event.key.toUpperCase();
  if ((event.ctrlKey || event.metaKey) && event.shiftKey && DEVTOOLS_KEYS.has(key)) return true;
  return (event.ctrlKey || event.metaKey) && key === "U";
}

export function blockDesktopInspection(target: Window = window): void {
  target.addEventListener("contextmenu", (event) => event.preventDefault());
  target.addEventListener(
    "keydown",
    (event) => {
      if (isDevtoolsShortcut(event)) {
        event.preventDefault();
        event.stopPropagation();
      }
    },
    true,
  );
}
