// Three-way merge of a table's ticket against the last version both sides agreed on.
// Lines are matched by id; a unit ordered on either device is never dropped silently.

import { newId } from "../core/device";
import { makeTicket, sameLine, sameTicket, type CancelRecord, type Ticket, type TicketLine } from "./ticket";

const MAX_CANCELLED = 200;

function sameSlot(a: TicketLine | undefined, b: TicketLine | undefined): boolean {
  if (!a || !b) return !a && !b;
  return sameLine(a, b);
}

/**
 * Units raised here on a line the other side no longer has go on under an id of their
 * own: two devices bringing back the same line would otherwise read as one line, and
 * one device's units would be lost.
 */
function revived(line: TicketLine, qty: number): TicketLine {
  return { ...line, id: newId(), qty };
}

/**
 * What one side ordered since base: its new lines, and for a line base already had,
 * the units by which it was raised (only the added quantity; under a new id when the
 * side is this device's, whose line the other side closed).
 */
function orderedSince(base: Ticket | null, side: Ticket, here: boolean): TicketLine[] {
  const before = new Map((base?.lines ?? []).map((line) => [line.id, line]));
  const out: TicketLine[] = [];
  for (const line of side.lines) {
    const old = before.get(line.id);
    if (!old) out.push(line);
    else if (line.qty > old.qty) out.push(here ? revived(line, line.qty - old.qty) : { ...line, qty: line.qty - old.qty });
  }
  return out;
}

function quantityRaised(base: Ticket | null, side: Ticket | null): boolean {
  if (!base || !side) return false;
  const before = new Map(base.lines.map((line) => [line.id, line.qty]));
  return side.lines.some((line) => line.qty > (before.get(line.id) ?? Infinity));
}

function mergeLine(base: TicketLine | undefined, local: TicketLine | undefined, remote: TicketLine | undefined) {
  if (sameSlot(local, base)) return remote;
  if (sameSlot(remote, base)) return local;
  if (!base) return local;
  // Deleted (or split away) on one side, changed on the other: the units the other
  // side ordered since stay; a line only lowered or edited there goes.
  if (!remote) return local!.qty > base.qty ? revived(local!, local!.qty - base.qty) : undefined;
  if (!local) return remote.qty > base.qty ? { ...remote, qty: remote.qty - base.qty } : undefined;
  // The same change on both sides is one change, unless it raised the quantity: then
  // each device ordered the units.
  if (sameLine(local, remote) && local.qty <= base.qty) return local;
  // Both changed the line: local's version, with the quantity changes of both sides.
  const qty = base.qty + (local.qty - base.qty) + (remote.qty - base.qty);
  return qty >= 1 ? { ...local, qty } : undefined;
}

function mergeCancelled(local: Ticket, remote: Ticket): CancelRecord[] {
  const byId = new Map<string, CancelRecord>();
  for (const record of [...(local.cancelled ?? []), ...(remote.cancelled ?? [])]) {
    if (!byId.has(record.id)) byId.set(record.id, record);
  }
  const all = [...byId.values()].sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
  return all.slice(-MAX_CANCELLED);
}

/**
 * `elsewhere` holds the lines of the other tables as both sides last agreed on them: a
 * line that both sides brought to this table (the same ticket moved on two devices) is
 * merged against its version there, so that what each side ordered on it since counts.
 */
export function mergeTickets(
  base: Ticket | null,
  local: Ticket | null,
  remote: Ticket | null,
  now: string,
  elsewhere: (lineId: string) => TicketLine | undefined = () => undefined,
): Ticket | null {
  if (sameTicket(local, base)) return remote;
  if (sameTicket(remote, base)) return local;
  // Equal tickets are one change unless a quantity was raised: two devices that each
  // raised a line by the same units ordered both times. The same units taken off on
  // both (with the same cancellation) are taken off once.
  if (sameTicket(local, remote) && !quantityRaised(base, local)) return local;
  // Closed elsewhere: what was ordered here since base becomes a new ticket.
  if (!remote) return makeTicket(orderedSince(base, local!, true), now);
  // Closed here: what was ordered elsewhere since base stays on the table.
  if (!local) return makeTicket(orderedSince(base, remote, false), remote.openedAt ?? now);

  const baseLines = new Map((base?.lines ?? []).map((line) => [line.id, line]));
  const localLines = new Map(local.lines.map((line) => [line.id, line]));
  const remoteLines = new Map(remote.lines.map((line) => [line.id, line]));
  const ids = [...remote.lines.map((line) => line.id), ...local.lines.map((line) => line.id).filter((id) => !remoteLines.has(id))];
  const lines: TicketLine[] = [];
  for (const id of ids) {
    const [here, there] = [localLines.get(id), remoteLines.get(id)];
    const agreed = baseLines.get(id) ?? (here && there ? elsewhere(id) : undefined);
    const line = mergeLine(agreed, here, there);
    if (line) lines.push(line);
  }

  const pick = <T>(read: (ticket: Ticket | null) => T): T =>
    read(local) !== read(base) ? read(local) : read(remote);
  return makeTicket(lines, remote.openedAt ?? local.openedAt ?? now, {
    guests: pick((t) => t?.guests ?? 0),
    billRequested: pick((t) => t?.billRequested ?? false),
    discount: pick((t) => t?.discount ?? 0),
    openedBy: remote.openedBy ?? local.openedBy,
    cancelled: mergeCancelled(local, remote),
  });
}
