// The reference for the fan-out benchmark: the npm `socket.io` server speaking
// the same protocol as velmor-server's realtime channel. A token from
// GET /token is checked at connect, "<area>:join" with restaurantAccountId is
// acknowledged with ("", { joined }), and POST /change/<area> broadcasts
// "<area>:changed" to the room "<area>:<restaurant>". No database: the
// broadcast starts as soon as the request arrives.
//
//   node bench/realtime_reference_server.mjs <port> <restaurant id>   (prints "ready" once listening)
import { randomBytes } from "node:crypto";
import { createServer } from "node:http";
import { Server } from "socket.io";

const AREAS = ["packages", "print", "tables", "callerid"];
const RESTAURANT = process.argv[3];
const TOKEN_LIFE_MS = 120_000;
const tokens = new Map(); // token → expiry

const http = createServer((request, response) => {
  if (request.method === "GET" && request.url === "/token") {
    const token = randomBytes(24).toString("base64url");
    tokens.set(token, Date.now() + TOKEN_LIFE_MS);
    response.writeHead(200, { "content-type": "application/json" });
    return response.end(JSON.stringify({ accessToken: token }));
  }
  const area = request.method === "POST" && request.url.startsWith("/change/") ? request.url.slice(8) : "";
  if (AREAS.includes(area)) {
    io.to(`${area}:${RESTAURANT}`).emit(`${area}:changed`);
    response.writeHead(204);
    return response.end();
  }
  response.writeHead(404);
  response.end();
});

const io = new Server(http, { path: "/socket.io", serveClient: false });

io.use((socket, next) => {
  const token = socket.handshake.auth?.token;
  const expiry = typeof token === "string" ? tokens.get(token) : undefined;
  if (!expiry || expiry <= Date.now()) return next(new Error("Gerçek zamanlı bağlantı bilgisi geçersiz."));
  next();
});

io.on("connection", (socket) => {
  for (const area of AREAS) {
    socket.on(`${area}:join`, (message, ack) => {
      if (typeof ack !== "function") return;
      const id = message?.restaurantAccountId;
      if (id !== RESTAURANT) return ack("Bu işletmeye erişim yetkiniz yok.", { joined: false });
      socket.join(`${area}:${id}`);
      ack("", { joined: true });
    });
  }
});

http.listen(Number(process.argv[2]), "127.0.0.1", () => console.log("ready"));
