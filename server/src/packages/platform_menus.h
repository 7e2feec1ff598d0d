#pragma once
// The stand-in platforms' menus, each in its platform's own shape (Yemeksepeti: named
// categories with items, Trendyol: category_name with products and priced texts,
// Migros: one flat product list). The texts are the files under fixtures/platform-menus,
// built into the program, so that the interface's tests read exactly what it serves.
#include <optional>
#include <string_view>

namespace velmor::packages {

// "yemeksepeti", "trendyol" or "migros" → the menu as JSON text {categories, products};
// nothing for another name.
std::optional<std::string_view> stand_in_menu(std::string_view platform);

}  // namespace velmor::packages
