import { useEffect, useState } from "react";
import { isPin } from "./checks";
import { pinTaken } from "./staffApi";

/** While pin holds four digits, asks in the background whether another user has it. */
export function usePinAvailability(pin: string, userId?: string): boolean {
  const [taken, setTaken] = useState<{ pin: string; taken: boolean } | null>(null);
  useEffect(() => {
    if (!isPin(pin)) return;
    let live = true;
    pinTaken(pin, userId).then(
      (t) => live && setTaken({ pin, taken: t }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [pin, userId]);
  return taken !== null && taken.pin === pin && taken.taken;
}
