// Google accounts and the tokens the stand-in hands out. Each account has its own My Drive; an
// access token belongs to one account and lasts `expiresIn` seconds by the stand-in's clock. A
// refresh token belongs to the account that signed in; revoking an account ends both kinds.

export class Accounts {
  constructor(clock) {
    this.clock = clock;
    this.byId = new Map();
    this.tokens = new Map(); // access token → { account, expiresAt, revoked }
    this.refresh = new Map(); // refresh token → account id
    this.expiresIn = 3599;
    this.signInAccount = null;
    this.issued = 0;
  }

  add({ id, email = `${id}@example.test`, name = id }) {
    if (this.byId.has(id)) throw new Error(`account ${id} exists`);
    const account = { id, email, name, disabledApis: new Set(), rootId: null, permissionId: `${id}-owner` };
    this.byId.set(id, account);
    this.signInAccount ??= id;
    return account;
  }

  get(id) {
    const account = this.byId.get(id ?? this.signInAccount);
    if (!account) throw new Error(`no account ${id}`);
    return account;
  }

  byEmail(email) {
    const wanted = String(email ?? '').toLowerCase();
    return [...this.byId.values()].find((account) => account.email.toLowerCase() === wanted) ?? null;
  }

  // A fresh access token; expiresIn may be negative to hand out one that is already spent.
  issue(accountId, expiresIn = this.expiresIn) {
    const account = this.get(accountId);
    this.issued += 1;
    const token = `ya29.access-${this.issued}`;
    this.tokens.set(token, { account: account.id, expiresAt: this.clock.now() + expiresIn * 1000, revoked: false });
    return { accessToken: token, expiresIn };
  }

  // Called by the token endpoint: binds a new refresh token to the signing-in account, or gives a
  // token for a known refresh token; null refuses it.
  grant({ type, refreshToken }) {
    if (type === 'authorization_code') this.refresh.set(refreshToken, this.signInAccount);
    const accountId = this.refresh.get(refreshToken);
    if (!accountId) return null;
    const { accessToken, expiresIn } = this.issue(accountId);
    return {
      access_token: accessToken,
      expires_in: expiresIn,
      token_type: 'Bearer',
      scope: 'https://www.googleapis.com/auth/drive.file',
      ...(type === 'authorization_code' ? { refresh_token: refreshToken } : {}),
    };
  }

  // Authorization header → { account } or { missing } or { invalid }.
  check(header) {
    const match = /^Bearer\s+(\S+)\s*$/i.exec(header ?? '');
    if (!match) return { missing: true };
    const entry = this.tokens.get(match[1]);
    if (!entry || entry.revoked || entry.expiresAt <= this.clock.now()) return { invalid: true };
    return { account: this.byId.get(entry.account), token: match[1] };
  }

  // Ends every access token now (of one account, or of all).
  expire(accountId) {
    for (const entry of this.tokens.values()) {
      if (!accountId || entry.account === accountId) entry.expiresAt = Math.min(entry.expiresAt, this.clock.now());
    }
  }

  // One token, or every access and refresh token of an account.
  revoke({ token, account } = {}) {
    if (token) {
      const entry = this.tokens.get(token);
      if (entry) entry.revoked = true;
      if (this.refresh.has(token)) this.refresh.delete(token);
      return;
    }
    for (const entry of this.tokens.values()) if (!account || entry.account === account) entry.revoked = true;
    for (const [refresh, owner] of this.refresh) if (!account || owner === account) this.refresh.delete(refresh);
  }
}
