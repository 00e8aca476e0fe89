  // The events on the top document between a page's Notification and the program's part:
  // a JSON text in `detail`.
  const REQUEST = 'tolvane:notification-request';
  const ANSWER = 'tolvane:notification-answer';
  const send = (hub, type, message) =>
    hub.dispatchEvent(new CustomEvent(type, {detail: JSON.stringify(message)}));
  const received = (event) => {
    try {
      const message = JSON.parse(event.detail);
      return message && typeof message === 'object' ? message : null;
    } catch (error) {
      return null;
    }
  };
