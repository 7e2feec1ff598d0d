// Payloads shared by the delivery tests.

export const ORDER_TIME = Date.UTC(2025, 2, 14, 16, 5);

/** A platform-dialect order as the back end sends it, with options, extras and removed items. */
export function platformPayload(): Record<string, unknown> {
  return {
    id: "ord-1",
    orderNumber: "TY-5501",
    orderDate: ORDER_TIME,
    velmorPosId: "1000000042",
    status: 1,
    statusText: "Hazırlanıyor",
    totalPrice: 500,
    paymentMethod: 6,
    orderSource: { type: "Trendyol", platform: "Trendyol", sourceApp: "TY Go", platformOrderId: 778899 },
    client: {
      name: "  Ayşe   Nur Yılmaz ",
      location: { lat: "41,0082", lon: 28.9784, text: "Kapı yeşil" },
    },
    address: { address1: "Bağdat Cad. 12", district: "Kadıköy", city: "İstanbul", phone: "05320000000" },
    customerNote: "Zil bozuk",
    orderNote: "Çatal istemiyor",
    products: [
      {
        id: "p1",
        product: "burger-01",
        count: 2,
        name: { tr: "Burger", en: "Burger" },
        price: 150,
        optionPrice: 20,
        note: "Az pişmiş",
        optionCategories: [
          {
            name: { tr: "Boy", en: "Size" },
            options: [{ name: { tr: "Büyük" }, remoteCode: "L", price: 20 }],
          },
        ],
        removedIngredients: ["Soğan"],
        extraIngredients: [{ name: "Cheddar", price: 15 }],
      },
      { product: 7, quantity: 1, displayInfo: { title: { tr: "Ayran" }, options: { tr: ["Soğuk", 5] } }, unitPrice: 25 },
    ],
  };
}

/** A Turkish-dialect order. */
export function turkishPayload(): Record<string, unknown> {
  return {
    id: "tr-1",
    siparisNo: "1001",
    musteriAdi: "Mehmet Demir",
    adres: "Atatürk Mah. 5",
    siparisZamani: "2025-03-14T16:05:00.000Z",
    odemeTuru: "Kapıda Kart",
    statusId: 3,
    status: "bilinmeyen",
    telefon: "0533 111 22 33",
    platform: "",
    kalemler: [
      {
        id: "l1",
        productId: "lahmacun",
        name: "Lahmacun",
        unitPrice: 60,
        qty: 3,
        portionId: "p-buyuk",
        portionName: "",
        sideProductId: "s1",
        sideName: "Ayran",
        removed: ["Maydanoz", " ", 4],
      },
    ],
  };
}
