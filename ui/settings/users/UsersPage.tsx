import { useCallback, useEffect, useState } from "react";
import type { SettingsSectionProps } from "../settingsSections";
import { initials } from "./checks";
import { OwnPinDialog } from "./OwnPinDialog";
import { fetchStaff, type StaffList, type StaffUser } from "./staffApi";
import { UserEditor } from "./UserEditor";
import "./users.css";

const ADD_LABEL = "+ Kullanıcı Ekle";
const errorText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

type Load = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; list: StaffList };

/** "Kullanıcı Yönetimi": staff users and their PINs (opened behind the owner's PIN). */
export function UsersPage(_props: SettingsSectionProps) {
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [notice, setNotice] = useState("");
  const [editing, setEditing] = useState<StaffUser | "new" | null>(null);
  const [ownPin, setOwnPin] = useState(false);

  useEffect(() => {
    let live = true;
    fetchStaff().then(
      (list) => live && setLoad({ state: "ready", list }),
      (e: unknown) => live && setLoad({ state: "failed", message: errorText(e, "Kullanıcılar alınamadı.") }),
    );
    return () => {
      live = false;
    };
  }, []);

  const saved = useCallback(async (text: string) => {
    setEditing(null);
    setOwnPin(false);
    setNotice(text);
    try {
      setLoad({ state: "ready", list: await fetchStaff() });
    } catch (e) {
      setNotice(errorText(e, "Liste yenilenemedi."));
    }
  }, []);

  let body: React.ReactNode;
  if (load.state === "loading") body = <p>Yükleniyor…</p>;
  else if (load.state === "failed") body = <p className="vp-users-error">{load.message}</p>;
  else if (!load.list.canManage)
    body = <p>Kullanıcı eklemek ve pin belirlemek yönetici hesabındadır. Masa takibine kendi pininizle girebilirsiniz.</p>;
  else {
    const { me, users } = load.list;
    const withPin = users.filter((u) => u.hasPin).length;
    body = (
      <>
        <div className="vp-users-counters">
          <Counter label="Toplam Kullanıcı" value={users.length} />
          <Counter label="Pini Tanımlı" value={withPin} />
          <Counter label="Pini Olmayan" value={users.length - withPin} />
        </div>
        <button type="button" className="vp-button vp-button-primary" onClick={() => setEditing("new")}>
          {ADD_LABEL}
        </button>
        {me ? (
          <div className="vp-users-card">
            <h3>Giriş pininiz</h3>
            <p>
              {me.name} · {me.roleName} <PinMark has={me.hasPin} />
            </p>
            <button type="button" className="vp-button" onClick={() => setOwnPin(true)}>
              {me.hasPin ? "Pini Değiştir" : "Pin Tanımla"}
            </button>
          </div>
        ) : null}
        {users.length === 0 ? (
          <p>Henüz kullanıcı yok. "{ADD_LABEL}" ile başlayın.</p>
        ) : (
          <table className="vp-users-table">
            <thead>
              <tr>
                <th>Kullanıcı</th>
                <th>Rol</th>
                <th>Pin</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {users.map((u) => (
                <tr key={u.userId} onClick={() => setEditing(u)}>
                  <td>
                    <span className="vp-users-initials">{initials(u.name)}</span>
                    <strong>{u.name}</strong>
                    <small>{u.email || "E-posta yok"}</small>
                  </td>
                  <td>{u.roleName}</td>
                  <td>
                    <PinMark has={u.hasPin} />
                  </td>
                  <td>
                    <button
                      type="button"
                      className="vp-button"
                      aria-label={`${u.name} düzenle`}
                      onClick={(e) => {
                        e.stopPropagation();
                        setEditing(u);
                      }}
                    >
                      ✎
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {ownPin && me ? <OwnPinDialog me={me} onClose={() => setOwnPin(false)} onSaved={(t) => void saved(t)} /> : null}
        {editing ? (
          <UserEditor user={editing === "new" ? null : editing} onClose={() => setEditing(null)} onSaved={(t) => void saved(t)} />
        ) : null}
      </>
    );
  }

  return (
    <div className="vp-users">
      <h2>Kullanıcı Yönetimi</h2>
      <p>Masa takibi 4 haneli pin ile açılır. İşletme paneline e-posta ve şifre ile girilir.</p>
      {notice ? (
        <p className="vp-users-notice" role="status">
          {notice}
        </p>
      ) : null}
      {body}
    </div>
  );
}

function Counter({ label, value }: { label: string; value: number }) {
  return (
    <div className="vp-users-counter">
      <span>{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

function PinMark({ has }: { has: boolean }) {
  return <span className={`vp-users-pin${has ? " vp-users-pin-on" : ""}`}>{has ? "Pin var" : "Pin yok"}</span>;
}
