// The program's end of the IE layer: runs in the program's isolated world of each frame, which no
// script of a page can reach, and sends each call of the page's IE names (ie_page.js) to the
// program as a synchronous request, so that the page's script waits for the answer: a modal
// dialog answers when it closes. The program checks every call, and fills in the origins served,
// the page's own address at the program, the longest message, the mark it sets and the events
// (ie_events.js).
(() => {
  'use strict';
%EVENTS%
  const served = %ORIGINS%;
  if (!hub || !served.includes(location.origin)) return;
  window.%MARK% = true; // the program looks for it after a renderer ended
  const address = %ADDRESS%;
  const limit = %LIMIT%;
  const encoder = new TextEncoder();
  const base64url = (bytes) => {
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  };
  hub.addEventListener(REQUEST, (event) => {
    const message = event.detail;
    if (typeof message !== 'string') return;
    const bytes = encoder.encode(message);
    let answer = '';
    if (bytes.length <= limit) {
      const gesture = navigator.userActivation && navigator.userActivation.isActive ? 1 : 0;
      const request = new XMLHttpRequest();
      try {
        request.open('GET', address + '?g=' + gesture + '&m=' + base64url(bytes), false);
        request.send();
        if (request.status === 200) answer = request.responseText;
      } catch (error) {
        // Refused: the page hears nothing more than that.
      }
    }
    hub.dispatchEvent(new CustomEvent(ANSWER, {detail: answer}));
  });
})();
