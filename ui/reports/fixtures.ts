// Sale records shared by the report tests: two days in Istanbul (UTC+3), a
// discounted table sale, a quick sale, a delivery sale, a split payment and a refund.
import type { Category } from "../catalog/records";
import type { BranchAccess } from "../core/session";
import { normalizePackage } from "../delivery/normalizePackage";
import type { PackageOrder } from "../delivery/packageOrder";
import { normalizeSaleRecord, type SaleRecord } from "./saleRecord";

export const BRANCHES: BranchAccess[] = [
  { id: "b1", name: "Moda", role: "Yönetici" },
  { id: "b2", name: "Kadıköy", role: "Yönetici" },
];

const line = (name: string, qty: number, unitMinor: number, extra: Record<string, unknown> = {}) => ({
  productId: `p-${name}`,
  name,
  portion: "",
  categoryName: "Ana Yemek",
  qty,
  unitMinor,
  lineMinor: qty * unitMinor,
  addedBy: "Ayşe",
  addedAt: "2026-03-14T09:05:00.000Z",
  ...extra,
});

export const RAW_SALES: Array<Record<string, unknown>> = [
  {
    id: "s-table",
    kind: "SALE",
    source: "table",
    ref: "5f0c2a1e-77b4-4c1d-9e8f-00a1b2c3d4e5",
    soldAt: "2026-03-14T09:40:00.000Z", // 12:40 local
    openedAt: "2026-03-14T08:05:00.000Z",
    branchId: "b1",
    salonName: "Salon",
    tableName: "=Masa 4",
    guests: 3,
    openedBy: "Ayşe",
    closedBy: "Mehmet",
    grossMinor: 9999,
    discountMinor: 1000,
    payments: [{ methodId: 4, name: "Nakit", class: "cash", amountMinor: 8999 }],
    lines: [line("Köfte", 1, 3333), line("Pide", 1, 3333, { addedBy: "Mehmet" }), line("Lahmacun", 1, 3333, { productId: "", categoryName: "" })],
    cancelled: [{ name: "Ayran", qty: 2, unitMinor: 1500, by: "Ayşe", at: "2026-03-14T08:30:00.000Z" }],
  },
  {
    id: "s-quick",
    kind: "SALE",
    source: "quick",
    ref: "q-0000-abc123",
    soldAt: "2026-03-14T20:59:40.000Z", // 23:59:40 local
    branchId: "b2",
    closedBy: "Mehmet",
    grossMinor: 10000,
    discountMinor: 1000,
    payments: [
      { methodId: 4, name: "Nakit", class: "cash", amountMinor: 4500 },
      { methodId: 5, name: "Kredi Kartı", class: "card", amountMinor: 4500 },
    ],
    lines: [line("Çay", 2, 3000, { categoryName: "İçecek" }), line("Su", 4, 1000, { categoryName: "İçecek", addedBy: "" })],
  },
  {
    id: "package:o1",
    kind: "SALE",
    source: "package",
    origin: "package",
    ref: "o1",
    orderNumber: "",
    soldAt: "2026-03-14T21:00:10.000Z", // 00:00:10 the next day
    customerName: "Zeynep; Kaya",
    grossMinor: 5000,
    discountMinor: 0,
    payments: [{ methodId: 27, name: "Ticket QR Kod", class: "qr", amountMinor: 5000 }],
    lines: [line("Döner", 2, 2500, { addedBy: "" })],
  },
  {
    id: "r-1",
    kind: "REFUND",
    source: "table",
    ref: "r-1-ffee01",
    soldAt: "2026-03-14T12:00:00.000Z", // 15:00 local
    branchId: "b1",
    closedBy: "Mehmet",
    grossMinor: 2500,
    paidMinor: 2500,
    payments: [{ methodId: 4, name: "Nakit", class: "cash", amountMinor: 2500 }],
    lines: [line("Köfte", 1, 2500)],
  },
];

export const SALES: SaleRecord[] = RAW_SALES.map((raw) => normalizeSaleRecord(raw)).filter((s): s is SaleRecord => s !== null);

export const DAY = { from: "2026-03-14T00:00", to: "2026-03-14T23:59" };
export const NEXT_DAY = { from: "2026-03-15T00:00", to: "2026-03-15T23:59" };

export const CATALOG = [
  {
    id: "c1",
    name: "Ana Yemek",
    description: "Sıcaklar",
    products: [
      { id: "p-Köfte", name: "Köfte", barcode: "869", stock: 4 },
      { id: "p-Kebap", name: "Kebap", barcode: "", stock: null, active: false },
    ],
  },
  { id: "c2", name: "Tatlı", description: "", products: [] },
] as unknown as Category[];

/** Delivery orders of 14 March: a Getir order, a cancelled manual one with a ";" in the name, a Trendyol one. */
export const ORDERS: PackageOrder[] = [
  {
    id: "g1",
    orderNumber: "GT-1",
    orderDate: Date.UTC(2026, 2, 14, 10, 15),
    status: 4,
    totalPrice: 90,
    paymentMethod: 6,
    orderSource: { platform: "GETIR", sourceApp: "" },
    client: { name: "Ali Can", phone: "05321112233" },
    address: { address1: "Moda Cad. 5", district: "Kadıköy", city: "İstanbul" },
    products: [{ product: "p-Döner", count: 2, name: { tr: "Döner" }, price: 50 }],
  },
  {
    id: "m1",
    orderNumber: "M-2",
    orderDate: Date.UTC(2026, 2, 14, 11, 0),
    status: 5,
    totalPrice: 40,
    paymentMethod: 4,
    orderSource: { platform: "Manuel", sourceApp: "" },
    client: { name: "Zeynep; Kaya" },
    address: { address1: "Bahariye 1", district: "Kadıköy", city: "İstanbul" },
    products: [{ product: "p-Pide", count: 1, name: { tr: "Pide" }, price: 40 }],
  },
  {
    id: "t1",
    orderNumber: "TY-3",
    orderDate: Date.UTC(2026, 2, 14, 17, 30),
    status: 4,
    totalPrice: 60,
    paymentMethod: 5,
    orderSource: { platform: "Trendyol", sourceApp: "TY Go" },
    client: { name: "=Hacker" },
    address: { address1: "Yeldeğirmeni 2", district: "Kadıköy", city: "İstanbul" },
    products: [{ product: "p-Lahmacun", count: 3, name: { tr: "Lahmacun" }, price: 20 }],
  },
].map((raw) => normalizePackage(raw)).filter((o): o is PackageOrder => o !== null);

export const STOCK_BOOK = {
  items: [
    { id: "a1b2c3d4-0000", name: "Kıyma", group: "Et", unit: "kg", kind: "malzeme", qty: 14, min: 10, unitCost: 450.5 },
    { id: "e5f6a7b8-0000", name: "Ayran", group: "İçecek", unit: "adet", kind: "adetli", qty: 16, min: 10, unitCost: 7 },
    { id: "ignored", name: "Tuhaf", group: "Et", unit: "kutu", kind: "malzeme", qty: 1, min: 0, unitCost: 1 },
  ],
  movements: [
    { id: "m1", itemId: "a1b2c3d4-0000", type: "Giriş", qty: 5.5, note: "Haftalık", createdAt: "2026-03-14T06:00:00.000Z", employee: "Ayşe", sourceRef: "" },
    { id: "m2", itemId: "e5f6a7b8-0000", type: "Çıkış", qty: 2, note: "Satış tüketimi", createdAt: "2026-03-14T09:40:00.000Z", employee: "", sourceRef: "s-table" },
  ],
};
