// Writes the seven new-order sounds (assets/public/sounds/bildirim-1.wav … -7.wav):
// short chimes synthesised from the note lists below, 16-bit mono at 22 050 Hz.
// Run: node scripts/make-notification-sounds.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const RATE = 22050;
// Each sound: [frequency Hz, start s, length s] notes, and a timbre (overtone weights).
const SOUNDS = [
  { notes: [[880, 0, 0.18], [1318.5, 0.16, 0.35]], overtones: [1, 0.3] },
  { notes: [[659.3, 0, 0.15], [783.99, 0.13, 0.15], [1046.5, 0.26, 0.4]], overtones: [1, 0.2, 0.1] },
  { notes: [[1174.7, 0, 0.12], [1174.7, 0.18, 0.12], [1568, 0.36, 0.3]], overtones: [1, 0.15] },
  { notes: [[523.25, 0, 0.5], [659.3, 0, 0.5], [783.99, 0, 0.5]], overtones: [1, 0.4, 0.2] },
  { notes: [[1567.98, 0, 0.1], [1318.5, 0.1, 0.1], [1567.98, 0.2, 0.1], [2093, 0.3, 0.3]], overtones: [1] },
  { notes: [[987.77, 0, 0.25], [739.99, 0.22, 0.45]], overtones: [1, 0.5, 0.25, 0.12] },
  { notes: [[698.46, 0, 0.1], [880, 0.09, 0.1], [1046.5, 0.18, 0.1], [1396.9, 0.27, 0.35]], overtones: [1, 0.25] },
];

function render({ notes, overtones }) {
  const seconds = Math.max(...notes.map(([, start, length]) => start + length)) + 0.05;
  const samples = new Float64Array(Math.ceil(seconds * RATE));
  for (const [freq, start, length] of notes) {
    const first = Math.floor(start * RATE);
    const count = Math.floor(length * RATE);
    for (let i = 0; i < count; i++) {
      const t = i / RATE;
      // Quick attack, exponential fade: a bell rather than a beep.
      const envelope = Math.min(1, t / 0.008) * Math.exp((-5 * t) / length);
      let value = 0;
      overtones.forEach((weight, k) => (value += weight * Math.sin(2 * Math.PI * freq * (k + 1) * t)));
      samples[first + i] += envelope * value;
    }
  }
  const peak = Math.max(...samples.map(Math.abs)) || 1;
  const pcm = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => pcm.writeInt16LE(Math.round((v / peak) * 0.8 * 32767), i * 2));
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + pcm.length, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(RATE, 24);
  header.writeUInt32LE(RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(pcm.length, 40);
  return Buffer.concat([header, pcm]);
}

const out = join(dirname(fileURLToPath(import.meta.url)), "..", "assets", "public", "sounds");
mkdirSync(out, { recursive: true });
SOUNDS.forEach((sound, i) => writeFileSync(join(out, `bildirim-${i + 1}.wav`), render(sound)));
