// The standard Badging API for a page of the window's own system, and the Notification API where
// the engine offers none (a page over plain http). It runs in the page's own world, in the top frame and in frames
// of the same origin, and asks the program through events on the top document, where the
// program's part in its isolated world listens. The program fills in the origins served, those
// whose permission is granted from the start, and the events (notification_events.js).
(() => {
  'use strict';
%EVENTS%
  const served = %ORIGINS%;
  const granted = %GRANTED%;
  if (!served.includes(location.origin)) return;
  let hub;
  try {
    if (window.top.location.origin !== location.origin) return;
    hub = window.top.document;
  } catch (error) {
    return; // a frame inside a page of another origin
  }
  const ask = (message) => send(hub, REQUEST, message);
  const prefix = Math.random().toString(36).slice(2) + ':';
  let count = 0;
  const ids = new WeakMap();
  const live = new Map();
  const waiting = new Map();
  let permission = granted.includes(location.origin) ? 'granted' : 'default';

  hub.addEventListener(ANSWER, (event) => {
    const answer = received(event);
    if (!answer) return;
    if (waiting.has(answer.request)) {
      const settle = waiting.get(answer.request);
      waiting.delete(answer.request);
      permission = answer.permission === 'granted' ? 'granted' : 'denied';
      settle(permission);
      return;
    }
    const note = live.get(answer.id);
    if (!note) return;
    if (answer.event === 'close' || answer.event === 'error') live.delete(answer.id);
    note.dispatchEvent(new Event(answer.event));
  });

  const TYPES = ['click', 'show', 'close', 'error'];
  class Notification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0)
        throw new TypeError("Failed to construct 'Notification': 1 argument required, but only 0 present.");
      const given = options || {};
      const text = (value) => (value === undefined || value === null ? '' : String(value));
      Object.defineProperties(this, {
        title: {value: String(title), enumerable: true},
        body: {value: text(given.body), enumerable: true},
        tag: {value: text(given.tag), enumerable: true},
        icon: {value: text(given.icon), enumerable: true},
        data: {value: given.data === undefined ? null : given.data, enumerable: true},
      });
      for (const type of TYPES) {
        this['on' + type] = null;
        this.addEventListener(type, (event) => {
          const handler = this['on' + type];
          if (typeof handler === 'function') handler.call(this, event);
        });
      }
      const id = prefix + ++count;
      ids.set(this, id);
      live.set(id, this);
      if (permission === 'denied') {
        live.delete(id);
        setTimeout(() => this.dispatchEvent(new Event('error')));
        return;
      }
      ask({call: 'show', id, title: this.title, body: this.body});
    }
    close() {
      const id = ids.get(this);
      if (live.has(id)) ask({call: 'close', id});
    }
    get [Symbol.toStringTag]() {
      return 'Notification';
    }
    static get permission() {
      return permission;
    }
    static get maxActions() {
      return 0;
    }
    static requestPermission(callback) {
      const request = prefix + ++count;
      return new Promise((resolve) => {
        waiting.set(request, (answer) => {
          if (typeof callback === 'function') callback(answer);
          resolve(answer);
        });
        ask({call: 'permission', request});
      });
    }
  }
  // A secure page keeps the engine's own notifications.
  if (!window.isSecureContext)
    Object.defineProperty(window, 'Notification', {value: Notification, writable: true, configurable: true});

  // The Badging API: the count on the window's icon, for secure pages too (the engine's own
  // reaches nobody). A number is converted as the standard
  // converts it ([EnforceRange] unsigned long long: truncated; not finite or out of range is a
  // TypeError), and counts above 2^31 are refused the same way. The promise settles when the
  // program has answered: a page that may not set one gets NotAllowedError.
  const MAX_BADGE = 2 ** 31;
  const badged = new Map();
  hub.addEventListener(ANSWER, (event) => {
    const answer = received(event);
    if (!answer || !badged.has(answer.badge)) return;
    const settle = badged.get(answer.badge);
    badged.delete(answer.badge);
    settle(answer.accepted === true);
  });
  const badge = (kind, number) => new Promise((resolve, reject) => {
    const request = prefix + ++count;
    badged.set(request, (accepted) => accepted
      ? resolve(undefined)
      : reject(new DOMException('The badge cannot be set here.', 'NotAllowedError')));
    ask({call: 'badge', request, kind, number});
  });
  const methods = {
    setAppBadge(contents) {
      if (contents === undefined) return badge('mark', 0);
      let number;
      try {
        number = +contents; // a Symbol or a BigInt throws, as for the standard's conversion
      } catch (error) {
        return Promise.reject(error);
      }
      if (!Number.isFinite(number))
        return Promise.reject(new TypeError("Failed to execute 'setAppBadge' on 'Navigator': Value is not a finite number."));
      number = Math.trunc(number);
      if (number < 0 || number > MAX_BADGE)
        return Promise.reject(new TypeError("Failed to execute 'setAppBadge' on 'Navigator': Value is outside the 'unsigned long long' value range."));
      return badge(number === 0 ? 'clear' : 'count', number);
    },
    clearAppBadge() {
      return badge('clear', 0);
    },
  };
  for (const name of Object.keys(methods))
    Object.defineProperty(Navigator.prototype, name,
                          {value: methods[name], writable: true, enumerable: true, configurable: true});
})();
