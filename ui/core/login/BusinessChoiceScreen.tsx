import { useState } from "react";
import { selectContext, type BusinessSession, type RestaurantAccess } from "../session";
import { LoginFrame } from "./LoginScreen";
import "./login.css";

export interface BusinessChoiceScreenProps {
  session: BusinessSession;
  onSession(session: BusinessSession): void;
  onLogout(): void;
}

export function BusinessChoiceScreen({ session, onSession, onLogout }: BusinessChoiceScreenProps) {
  const restaurants = session.restaurants;
  const [markedId, setMarkedId] = useState<string | null>(restaurants.length === 1 ? restaurants[0].id : null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const marked = restaurants.find((r) => r.id === markedId) ?? null;

  const choose = async (restaurantId: string, branchId: string | null) => {
    if (busy) return;
    setBusy(true);
    try {
      onSession(await selectContext(restaurantId, branchId));
    } catch (e) {
      setError(e instanceof Error && e.message !== "" ? e.message : "Seçim kaydedilemedi.");
      setBusy(false);
    }
  };

  const pressRestaurant = (restaurant: RestaurantAccess) => {
    setMarkedId(restaurant.id);
    setError(null);
    if (restaurant.branches.length <= 1) void choose(restaurant.id, restaurant.branches[0]?.id ?? null);
  };

  return (
    <LoginFrame
      corner={
        <button type="button" className="vp-button" onClick={onLogout}>
          Çıkış
        </button>
      }
    >
      <h1 className="vp-login-heading">İşletme seçin</h1>
      <p className="vp-login-lead">Yalnızca yetkili olduğunuz restoran ve şubeler listelenir.</p>
      {error ? (
        <div className="vp-error" role="alert">
          {error}
        </div>
      ) : null}
      <div className="vp-choice-list">
        {restaurants.map((r) => (
          <button
            key={r.id}
            type="button"
            className={`vp-choice${r.id === markedId ? " vp-choice-marked" : ""}`}
            aria-pressed={r.id === markedId}
            disabled={busy}
            onClick={() => pressRestaurant(r)}
          >
            <span className="vp-choice-name">{r.name}</span>
            <span className="vp-choice-role">{r.role}</span>
          </button>
        ))}
      </div>
      {marked && marked.branches.length > 1 ? (
        <div className="vp-choice-list vp-branch-list" aria-label="Şubeler">
          {marked.branches.map((b) => (
            <button key={b.id} type="button" className="vp-choice" disabled={busy} onClick={() => void choose(marked.id, b.id)}>
              <span className="vp-choice-name">{b.name}</span>
              <span className="vp-choice-role">{b.role}</span>
            </button>
          ))}
        </div>
      ) : null}
    </LoginFrame>
  );
}
