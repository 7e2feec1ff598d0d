// Charts of the reports (recharts). Scales, orders and labels come from the
// derivations; drawing details are ours.
import { Bar, CartesianGrid, Cell, ComposedChart, Line, LineChart, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { chartScaleTop, hourLabel } from "./figures";

const COLORS = ["#1f7a6c", "#d9822b", "#3b6fb6", "#8e44ad", "#b3362c", "#2e8b57"];

interface HourPoint {
  hour: number;
  value: number;
}

/** Line over hours; the scale ends at a round value with quarter grid lines and every second hour labelled. */
export function HourlyLineChart({ points, format }: { points: HourPoint[]; format(value: number): string }) {
  const top = chartScaleTop(points.map((p) => p.value));
  const labelled = points.filter((_, i) => i % 2 === 0).map((p) => p.hour);
  return (
    <ResponsiveContainer width="100%" height={260}>
      <LineChart data={points} margin={{ top: 10, right: 16, bottom: 0, left: 8 }}>
        <CartesianGrid strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="hour" ticks={labelled} tickFormatter={hourLabel} />
        <YAxis domain={[0, top]} ticks={[0, top / 4, top / 2, (3 * top) / 4, top]} allowDataOverflow />
        <Tooltip formatter={(value) => format(Number(value))} labelFormatter={(hour) => `${hourLabel(Number(hour))} — `} separator="" />
        <Line type="monotone" dataKey="value" stroke={COLORS[0]} strokeWidth={2} dot={{ r: 3 }} name="" isAnimationActive={false} />
      </LineChart>
    </ResponsiveContainer>
  );
}

export interface Slice {
  label: string;
  value: number;
}

export function RingChart({ slices, center, centerLabel }: { slices: Slice[]; center?: string; centerLabel?: string }) {
  return (
    <ResponsiveContainer width="100%" height={220}>
      <PieChart>
        <Pie data={slices.filter((s) => s.value > 0)} dataKey="value" nameKey="label" innerRadius={60} outerRadius={90} isAnimationActive={false}>
          {slices.map((s, i) => (
            <Cell key={s.label} fill={COLORS[i % COLORS.length]} />
          ))}
        </Pie>
        {center ? (
          <text x="50%" y="50%" textAnchor="middle" dominantBaseline="middle">
            <tspan x="50%" dy="-0.4em" fontWeight={700}>
              {center}
            </tspan>
            <tspan x="50%" dy="1.4em" fontSize={12}>
              {centerLabel}
            </tspan>
          </text>
        ) : null}
        <Tooltip />
      </PieChart>
    </ResponsiveContainer>
  );
}

/** Counts as bars and amounts as a line over the 24 hours. */
export function CountAmountChart({ points }: { points: Array<{ label: string; count: number; amount: number }> }) {
  return (
    <ResponsiveContainer width="100%" height={260}>
      <ComposedChart data={points} margin={{ top: 10, right: 16, bottom: 0, left: 8 }}>
        <CartesianGrid strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="label" interval={1} />
        <YAxis yAxisId="count" allowDecimals={false} />
        <YAxis yAxisId="amount" orientation="right" />
        <Tooltip />
        <Bar yAxisId="count" dataKey="count" name="Sipariş" fill={COLORS[0]} isAnimationActive={false} />
        <Line yAxisId="amount" dataKey="amount" name="Tutar" stroke={COLORS[1]} isAnimationActive={false} />
      </ComposedChart>
    </ResponsiveContainer>
  );
}

export function HourBars({ values }: { values: number[] }) {
  const top = Math.max(1, ...values);
  return (
    <div className="vp-bars" aria-label="Saatlik satış">
      {values.map((v, i) => (
        <span key={i} title={String(v)} style={{ height: `${(v / top) * 100}%` }} />
      ))}
    </div>
  );
}
