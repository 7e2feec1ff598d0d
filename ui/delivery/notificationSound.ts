// The new-order sounds (made for this system by scripts/make-notification-sounds.mjs),
// one at a time. A browser plays only after the user touched the page, so the
// player is unlocked at the first pointer or key event; the desktop host plays freely.

import { SOUND_COUNT } from "./orderSettings";

export const notificationSoundUrl = (n: number): string => `sounds/bildirim-${n}.wav`;

let current: HTMLAudioElement | null = null;

export function playNotificationSound(soundId: number, volume: number): void {
  try {
    current?.pause();
    const n = Number.isInteger(soundId) && soundId >= 1 && soundId <= SOUND_COUNT ? soundId : 1;
    const player = new Audio(notificationSoundUrl(n));
    player.volume = Math.min(1, Math.max(0, Number.isFinite(volume) ? volume : 1));
    current = player;
    void player.play()?.catch(() => {});
  } catch {
    /* a sound that cannot play changes nothing else */
  }
}

/** Lets later sounds play in a browser: one silent play inside the first user gesture. */
export function unlockSoundsOnFirstGesture(): () => void {
  const unlock = () => {
    stop();
    try {
      const player = new Audio(notificationSoundUrl(1));
      player.muted = true;
      void player.play()?.then(() => player.pause(), () => {});
    } catch {
      /* nothing to unlock */
    }
  };
  const stop = () => {
    window.removeEventListener("pointerdown", unlock, true);
    window.removeEventListener("keydown", unlock, true);
  };
  window.addEventListener("pointerdown", unlock, true);
  window.addEventListener("keydown", unlock, true);
  return stop;
}
