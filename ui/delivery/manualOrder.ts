// Turns the manual order form (counter and phone orders) into a PackageOrder.

import { paymentMethodById } from "../tables/paymentMethods";
import { assembleOrder, buildCartLines, NO_LOCATION, productsAmount, type CartItemInput, type PackageOrder } from "./packageOrder";
import { ORDER_STATUSES } from "./orderStatus";
import { clip, isOrderTime } from "./packageText";

export interface ManualOrderForm {
  id: string;
  orderNumber: string;
  orderDate: number;
  name: string;
  phone: string;
  address: string;
  district: string;
  city: string;
  customerNote: string;
  orderNote: string;
  paymentMethod: number;
  lines: readonly CartItemInput[];
}

export function buildManualOrder(form: ManualOrderForm): PackageOrder | null {
  const id = clip(form.id, 80);
  const name = clip(form.name, 160);
  const orderNumber = clip(form.orderNumber, 40);
  if (!id || id.startsWith("sample-") || !name || !orderNumber || !isOrderTime(form.orderDate)) return null;
  const { products, lines } = buildCartLines(Array.isArray(form.lines) ? form.lines : []);
  if (products.length === 0) return null;
  if (!paymentMethodById(form.paymentMethod)) return null;
  return assembleOrder({
    id,
    orderNumber,
    orderDate: form.orderDate,
    velmorPosId: null,
    name,
    address: clip(form.address, 500) || "Adres eklenmedi",
    phone: clip(form.phone, 40),
    district: clip(form.district, 80),
    city: clip(form.city, 80),
    customerNote: clip(form.customerNote, 500),
    orderNote: clip(form.orderNote, 500),
    paymentMethod: form.paymentMethod,
    status: ORDER_STATUSES[0],
    platform: "Manuel",
    sourceApp: "",
    platformOrderId: null,
    provider: null,
    location: { ...NO_LOCATION },
    products,
    lines,
    totalPrice: productsAmount(products),
  });
}
