// The seeded 2,000-product menu the interface benchmarks share.

function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const WORDS = ["Adana", "Urfa", "İskender", "Kuzu", "Tavuk", "Şiş", "Dürüm", "Çorba", "Pide", "Lahmacun", "Ayran", "Şalgam", "Künefe", "Baklava", "Izgara", "Köfte"];

/** A catalog as it arrives from the server: `products` spread over `categories`, fixed seed. */
export function rawCatalog(products: number, categories: number): unknown[] {
  const random = seeded(42);
  const pick = () => WORDS[Math.floor(random() * WORDS.length)];
  return Array.from({ length: categories }, (_, c) => ({
    id: `cat-${c}`,
    name: `${pick()} Kategorisi ${c}`,
    order: c + 1,
    products: Array.from({ length: products / categories }, (_, i) => ({
      id: `p-${c}-${i}`,
      name: `${pick()} ${pick()} ${i}`,
      description: "Közlenmiş domates ve biber ile",
      price: Math.round(random() * 50000) / 100,
      stock: random() < 0.1 ? Math.floor(random() * 20) : null,
      portions: random() < 0.3 ? [{ id: "tek", name: "Tek", price: 100, isDefault: true }, { id: "bir-bucuk", name: "1,5", price: 150, factor: 1.5 }] : [],
      removables: random() < 0.3 ? [{ id: "r", name: "Soğan", stockItemId: "st-soğan" }] : [],
      sideProductIds: random() < 0.1 ? ["p-0-1", "p-0-2"] : [],
      imageUrl: random() < 0.5 ? `https://img.example.com/${c}/${i}.webp` : null,
      imageRevision: Math.floor(random() * 1e12),
      showOnTable: random() < 0.05 ? false : undefined,
    })),
  }));
}
