/*
 * Builds and stores the demo restaurant's menu. The menu is held as one raw JSON literal.
 * demo_catalog_json re-serializes it compactly, keeping key order through ordered_json.
 * seed_demo_catalog saves that text as a first save on base 0, inside the caller's transaction.
 * Because that save is a create with a conflict guard, seeding a restaurant that already has a
 * catalog stores nothing.
 */
#include "catalog/demo_catalog.h"

#include <nlohmann/json.hpp>

#include "catalog/catalog_store.h"

namespace velmor::catalog {

namespace {

// Prices in lira; portions carry their recipe factor; side products are chosen
// from the drinks.
const char* const kDemoMenu = R"JSON([
  {"id": "kat-corbalar", "name": "Çorbalar", "order": 1, "description": "Günün sıcak çorbaları", "products": [
    {"id": "urn-mercimek", "name": "Mercimek Çorbası", "description": "Limon ve kıtır ekmekle", "price": 95,
     "portions": [{"id": "prs-mercimek-yarim", "name": "Yarım", "price": 65, "factor": 0.5},
                  {"id": "prs-mercimek-tam", "name": "Tam", "price": 95, "isDefault": true}]},
    {"id": "urn-ezogelin", "name": "Ezogelin Çorbası", "price": 95},
    {"id": "urn-iskembe", "name": "İşkembe Çorbası", "description": "Sarımsaklı sirke ile", "price": 140,
     "removables": [{"id": "cik-iskembe-sarimsak", "name": "Sarımsak", "stockGroup": "Sos"}]}
  ]},
  {"id": "kat-kebaplar", "name": "Kebaplar", "order": 2, "description": "Közde pişen kebaplar", "products": [
    {"id": "urn-adana", "name": "Adana Kebap", "description": "Acılı zırh kıyması, lavaş, közlenmiş domates ve biber",
     "price": 420,
     "portions": [{"id": "prs-adana-tek", "name": "1 Porsiyon", "price": 420, "isDefault": true, "factor": 1},
                  {"id": "prs-adana-bucuk", "name": "1,5 Porsiyon", "price": 590, "factor": 1.5,
                   "overrides": [{"stockItemId": "stk-lavas", "amount": 2, "unit": "adet"}]}],
     "removables": [{"id": "cik-adana-sogan", "name": "Soğan", "stockGroup": "Sebze"},
                    {"id": "cik-adana-domates", "name": "Közlenmiş Domates", "stockGroup": "Sebze"},
                    {"id": "cik-adana-biber", "name": "Acı Biber", "stockGroup": "Sebze"}]},
    {"id": "urn-urfa", "name": "Urfa Kebap", "description": "Acısız zırh kıyması", "price": 420,
     "portions": [{"id": "prs-urfa-tek", "name": "1 Porsiyon", "price": 420, "isDefault": true},
                  {"id": "prs-urfa-bucuk", "name": "1,5 Porsiyon", "price": 590, "factor": 1.5}],
     "removables": [{"id": "cik-urfa-sogan", "name": "Soğan", "stockGroup": "Sebze"}]},
    {"id": "urn-iskender", "name": "İskender", "description": "Tereyağı, yoğurt ve domates sosuyla", "price": 480,
     "removables": [{"id": "cik-iskender-yogurt", "name": "Yoğurt", "stockGroup": "Süt Ürünleri"},
                    {"id": "cik-iskender-tereyag", "name": "Tereyağı", "stockGroup": "Süt Ürünleri"}]},
    {"id": "urn-tavuk-sis", "name": "Tavuk Şiş", "price": 340,
     "removables": [{"id": "cik-tavuk-sogan", "name": "Soğan", "stockGroup": "Sebze"}]},
    {"id": "urn-durum-menu", "name": "Adana Dürüm Menü", "description": "Dürüm ve bir içecek", "price": 310,
     "sideProductIds": ["urn-ayran", "urn-kola", "urn-salgam"], "sidePricing": "included",
     "removables": [{"id": "cik-durum-sogan", "name": "Soğan", "stockGroup": "Sebze"}]},
    {"id": "urn-tavuk-durum", "name": "Tavuk Dürüm", "price": 220,
     "sideProductIds": ["urn-ayran", "urn-kola", "urn-salgam"], "sidePricing": "extra"}
  ]},
  {"id": "kat-pideler", "name": "Pide ve Lahmacun", "order": 3, "description": "", "products": [
    {"id": "urn-lahmacun", "name": "Lahmacun", "price": 120, "showInDelivery": false,
     "removables": [{"id": "cik-lahmacun-maydanoz", "name": "Maydanoz", "stockGroup": "Sebze"}]},
    {"id": "urn-kasarli-pide", "name": "Kaşarlı Pide", "price": 260},
    {"id": "urn-kiymali-pide", "name": "Kıymalı Pide", "price": 290,
     "portions": [{"id": "prs-kiymali-yarim", "name": "Yarım", "price": 180, "factor": 0.5},
                  {"id": "prs-kiymali-tam", "name": "Tam", "price": 290, "isDefault": true}]}
  ]},
  {"id": "kat-tatlilar", "name": "Tatlılar", "order": 4, "description": "", "products": [
    {"id": "urn-kunefe", "name": "Künefe", "description": "Sıcak servis edilir", "price": 210, "stock": 8},
    {"id": "urn-baklava", "name": "Fıstıklı Baklava", "price": 260,
     "portions": [{"id": "prs-baklava-4", "name": "4 Dilim", "price": 260, "isDefault": true},
                  {"id": "prs-baklava-6", "name": "6 Dilim", "price": 370, "factor": 1.5}]},
    {"id": "urn-sutlac", "name": "Fırın Sütlaç", "price": 150, "stock": 12}
  ]},
  {"id": "kat-icecekler", "name": "İçecekler", "order": 5, "description": "Soğuk ve sıcak içecekler", "products": [
    {"id": "urn-ayran", "name": "Ayran", "price": 45},
    {"id": "urn-kola", "name": "Kola 330 ml", "price": 70, "stock": 24, "barcode": "8690000000017"},
    {"id": "urn-salgam", "name": "Şalgam", "price": 55, "stock": 18, "barcode": "8690000000024"},
    {"id": "urn-su", "name": "Su 500 ml", "price": 20, "barcode": "8690000000031", "showOnTable": false},
    {"id": "urn-cay", "name": "Çay", "price": 25},
    {"id": "urn-turk-kahvesi", "name": "Türk Kahvesi", "price": 80}
  ]}
])JSON";

}  // namespace

// Parsing drops the literal's layout whitespace, and a syntax error in the literal would throw
// here on every call. Names keep their UTF-8 characters, since dump is called without
// ensure_ascii.
std::string demo_catalog_json() { return nlohmann::ordered_json::parse(kDemoMenu).dump(); }

void seed_demo_catalog(db::Tx& tx, const std::string& restaurant_id, std::int64_t now) {
  // Base revision 0 takes the insert path, so the stored revision is 1. The returned SaveOutcome
  // is dropped, so a refused seed passes silently.
  save_catalog(tx, restaurant_id, 0, demo_catalog_json(), now);
}

}  // namespace velmor::catalog
