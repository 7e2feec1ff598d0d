-- Accounts, restaurants, branches and who may work where.
-- Ids are UUID texts; times are milliseconds since the epoch; flags are 0/1.

CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,          -- stored trimmed and in lower case
  name TEXT NOT NULL,
  password_hash TEXT NOT NULL,         -- Argon2id, libsodium string format
  created_at BIGINT NOT NULL
);

CREATE TABLE restaurants (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  code TEXT NOT NULL UNIQUE,           -- five digits, the public "Restoran Id"
  city TEXT NOT NULL,
  district TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL
);

CREATE TABLE branches (
  id TEXT PRIMARY KEY,
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  name TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX branches_restaurant ON branches (restaurant_id);

CREATE TABLE memberships (
  user_id TEXT NOT NULL REFERENCES users (id),
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  role_code TEXT NOT NULL,             -- owner, garson, kurye, mutfak, kasa
  all_branches INTEGER NOT NULL DEFAULT 1,
  active INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, restaurant_id)
);
CREATE INDEX memberships_restaurant ON memberships (restaurant_id);

-- Branches of a membership whose all_branches is 0.
CREATE TABLE membership_branches (
  user_id TEXT NOT NULL,
  restaurant_id TEXT NOT NULL,
  branch_id TEXT NOT NULL REFERENCES branches (id),
  PRIMARY KEY (user_id, restaurant_id, branch_id)
);

-- Login sessions: the selection lives here, bound to the login cookies.
CREATE TABLE login_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id),
  remember INTEGER NOT NULL,
  restaurant_id TEXT,
  branch_id TEXT,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  revoked_at BIGINT
);
CREATE INDEX login_sessions_user ON login_sessions (user_id);

-- Only hashes of the cookie values are stored.
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES login_sessions (id),
  expires_at BIGINT NOT NULL
);
CREATE INDEX access_tokens_session ON access_tokens (session_id);

CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES login_sessions (id),
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  rotated_at BIGINT                    -- set when a successor was issued
);
CREATE INDEX refresh_tokens_session ON refresh_tokens (session_id);

CREATE TABLE recovery_tokens (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id),
  expires_at BIGINT NOT NULL,
  used_at BIGINT
);

-- Keys the server generates for itself (never in source or logs).
CREATE TABLE server_secrets (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
