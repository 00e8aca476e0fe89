// The program's end of a page's notifications: runs in the program's isolated world of the top
// frame (after qwebchannel.js), which no script of a page can reach, and passes what the page
// asks through events on the document to the program's web channel, and its answers back.
// The program fills in the origins served and the events (notification_events.js).
(() => {
  'use strict';
%EVENTS%
  const served = %ORIGINS%;
  if (window.top !== window || !served.includes(location.origin)) return;
  const answer = (message) => send(document, ANSWER, message);
  let host = null;
  const pending = [];
  new QWebChannel(qt.webChannelTransport, (channel) => {
    host = channel.objects.notifications;
    host.clicked.connect((id) => answer({event: 'click', id}));
    host.closed.connect((id) => answer({event: 'close', id}));
    pending.splice(0).forEach((run) => run());
  });
  document.addEventListener(REQUEST, (event) => {
    const asked = received(event);
    // A secure page has the engine's notifications; only its count comes here.
    if (!asked || (window.isSecureContext && asked.call !== 'badge')) return;
    const id = String(asked.id);
    const run = () => {
      if (asked.call === 'permission') {
        const request = String(asked.request);
        host.requestPermission((permission) => answer({request, permission}));
      } else if (asked.call === 'show') {
        host.show(id, String(asked.title), String(asked.body), (shown) => answer({event: shown ? 'show' : 'error', id}));
      } else if (asked.call === 'close') {
        host.close(id);
      } else if (asked.call === 'badge') {
        const request = String(asked.request);
        host.setBadge(String(asked.kind), Number(asked.number), (accepted) => answer({badge: request, accepted}));
      }
    };
    if (host) run();
    else pending.push(run);
  });
})();
