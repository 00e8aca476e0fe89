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
    // The page's text goes to the program as it came; the program reads it and answers.
    const message = event.detail;
    if (typeof message !== 'string') return;
    const secure = window.isSecureContext;
    const run = () => host.receive(message, secure, (reply) => {
      if (reply && Object.keys(reply).length > 0) answer(reply);
    });
    if (host) run();
    else pending.push(run);
  });
})();
