  // The events between a page's IE names and the program's part in its isolated world: a JSON
  // text in `detail`, answered at once. They go through the frame's visual viewport, whose
  // listeners a document.open() leaves in place (it removes those of the document and the window).
  const REQUEST = 'tolvane:ie-request';
  const ANSWER = 'tolvane:ie-answer';
  const hub = window.visualViewport;
