// Runs at document creation in the page's own world, wrapped in a function
// together with qwebchannel.js (QWebChannel is in scope, not global).
// Only the built-in origin gets the desktop marker and the host object.
"use strict";
if (location.protocol === "velmor:" && location.host === "app") {
  var host = null;
  var waiting = []; // calls made before the channel is ready
  var callPrefix = Math.random().toString(36).slice(2) + "-";
  var nextCall = 1;
  var pending = new Map();
  var nextSubscription = 1;
  var subscriptions = new Map();

  var whenReady = function (use) {
    if (host) use(host);
    else waiting.push(use);
  };

  var connect = function () {
    if (!(window.qt && window.qt.webChannelTransport)) {
      setTimeout(connect, 5);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      var object = channel.objects.velmorHost;
      object.reply.connect(function (id, ok, text) {
        var call = pending.get(id);
        if (!call) return; // an answer meant for an earlier page
        pending.delete(id);
        if (ok) call.resolve(text);
        else call.reject(text);
      });
      object.event.connect(function (name, payload) {
        subscriptions.forEach(function (subscription) {
          if (subscription.event !== name) return;
          try {
            subscription.handler(payload);
          } catch (error) {
            setTimeout(function () { throw error; });
          }
        });
      });
      host = object;
      var queued = waiting;
      waiting = [];
      queued.forEach(function (use) { use(host); });
    });
  };

  Object.defineProperty(window, "__VELMOR_DESKTOP__", {
    value: Object.freeze({ version: "__VELMOR_VERSION__" }),
    enumerable: true,
  });
  Object.defineProperty(window, "__VELMOR_HOST__", {
    value: Object.freeze({
      invoke: function (command, argsJson) {
        return new Promise(function (resolve, reject) {
          var id = callPrefix + nextCall++;
          pending.set(id, { resolve: resolve, reject: reject });
          var args = argsJson === undefined || argsJson === null ? "{}" : String(argsJson);
          whenReady(function (h) { h.invoke(String(command), args, id); });
        });
      },
      listen: function (event, handler) {
        var id = nextSubscription++;
        subscriptions.set(id, { event: String(event), handler: handler });
        return id;
      },
      unlisten: function (id) {
        subscriptions.delete(id);
      },
      setTitle: function (title) {
        whenReady(function (h) { h.setTitle(String(title)); });
      },
      setFullscreen: function (on) {
        whenReady(function (h) { h.setFullscreen(!!on); });
      },
    }),
    enumerable: true,
  });

  connect();
}
