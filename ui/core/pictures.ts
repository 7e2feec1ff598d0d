// Pictures bundled with the interface (content-hashed by the build).
import businessLoginHero from "../../assets/images/business-login-hero.png";
import pinLoginBackground from "../../assets/images/pin-login-background-v3.png";
import restaurantBanner from "../../assets/images/restaurant-banner.png";

export const PICTURES = {
  businessLoginHero,
  pinLoginBackground,
  restaurantBanner,
  /** Served from the interface root (assets/public). */
  brandLogo: "brand/velmor-pos-logo.png",
} as const;
