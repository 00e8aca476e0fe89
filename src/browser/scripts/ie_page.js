// IE's names for the pages of a window's own system, which were made for IE's WebBrowser control:
// showModalDialog and showModelessDialog (in a dialog: dialogArguments, returnValue and close()),
// attachEvent, detachEvent, fireEvent and document.createEventObject, ActiveXObject for XMLHTTP and
// XMLDOM, window.clipboardData, and a few small habits (document.frames, currentStyle,
// createElement('<input name=...>'), getElementById that also finds by name). It runs in the
// page's own world, in the top frame and in frames of the same origin, and asks the program
// through the program's part in its isolated world (ie_bridge.js). The program fills in the
// origins served, the events (ie_events.js), and for a dialog's page its arguments and size.
(() => {
  'use strict';
%EVENTS%
  const served = %ORIGINS%;
  if (!hub || !served.includes(location.origin)) return;
  try {
    if (window.top.location.origin !== location.origin) return;
  } catch (error) {
    return; // a frame inside a page of another origin
  }

  // What the page may replace later, taken now.
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const PageEvent = Event;
  const HostEvent = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const define = (target, name, value) =>
    Object.defineProperty(target, name, {value, writable: true, configurable: true});

  // One call to the program, answered before it returns; null when it was refused.
  const host = (message) => {
    let answer = '';
    const take = (event) => {
      answer = event.detail;
    };
    listen.call(hub, ANSWER, take);
    try {
      dispatch.call(hub, new HostEvent(REQUEST, {detail: stringify(message)}));
    } finally {
      unlisten.call(hub, ANSWER, take);
    }
    if (typeof answer !== 'string' || answer === '') return null;
    try {
      return parse(answer);
    } catch (error) {
      return null;
    }
  };

  // Values that cross to another window as copies (a dialog's arguments and returnValue, see
  // IeMessage in the program): texts, numbers, booleans, null, undefined, dates, arrays and the
  // data of objects. A function, a window or an element cannot go along: it arrives as undefined,
  // and the program's log says what was left behind.
  const MAX_DEPTH = 30;
  const MAX_VALUES = 100000;
  const isWindow = (value) => {
    try {
      return value === value.window && value === value.self;
    } catch (error) {
      return false;
    }
  };
  const tagOf = (value) => Object.prototype.toString.call(value);
  const copy = (root, name) => {
    const dropped = [];
    const seen = new Set();
    let values = 0;
    const visit = (value, path, depth) => {
      const drop = (what) => {
        if (dropped.length < 20) dropped.push((path + ' (' + what + ')').slice(0, 200));
        return ['u'];
      };
      if (++values > MAX_VALUES) return drop('too many values');
      switch (typeof value) {
        case 'string':
          return ['s', value];
        case 'number':
          if (Object.is(value, -0)) return ['n', '-0'];
          return Number.isFinite(value) ? ['n', value] : ['n', String(value)];
        case 'boolean':
          return ['b', value];
        case 'undefined':
          return ['u'];
        case 'function':
          return drop('function');
        case 'symbol':
        case 'bigint':
          return drop(typeof value);
      }
      if (value === null) return ['null'];
      if (isWindow(value)) return drop('window');
      if (typeof value.nodeType === 'number' && typeof value.nodeName === 'string') return drop('element');
      const tag = tagOf(value);
      if (tag === '[object Date]') {
        const time = value.getTime();
        return Number.isFinite(time) ? ['d', time] : drop('invalid date');
      }
      if (tag === '[object String]' || tag === '[object Number]' || tag === '[object Boolean]')
        return visit(value.valueOf(), path, depth);
      if (depth >= MAX_DEPTH) return drop('nested too deep');
      if (seen.has(value)) return drop('refers to itself');
      seen.add(value);
      try {
        if (Array.isArray(value))
          return ['a', Array.from(value, (item, index) => visit(item, path + '[' + index + ']', depth + 1))];
        return ['o', Object.keys(value).map((key) => [key, visit(value[key], path + '.' + key, depth + 1)])];
      } catch (error) {
        return drop('unreadable');
      } finally {
        seen.delete(value);
      }
    };
    const value = visit(root, name, 0);
    return {value, dropped};
  };
  const revive = (value) => {
    switch (value[0]) {
      case 's':
      case 'b':
        return value[1];
      case 'n':
        return typeof value[1] === 'number' ? value[1] : Number(value[1]);
      case 'd':
        return new Date(value[1]);
      case 'a':
        return value[1].map(revive);
      case 'o': {
        const object = {};
        for (const [key, item] of value[1])
          Object.defineProperty(object, key, {value: revive(item), writable: true, enumerable: true, configurable: true});
        return object;
      }
      case 'null':
        return null;
      default:
        return undefined;
    }
  };

  // showModalDialog waits for the dialog to close and gives its returnValue; showModelessDialog
  // opens it and goes on.
  const openDialog = (call, url, args, features) => {
    let address;
    try {
      address = new URL(url === undefined || url === null ? 'about:blank' : String(url), document.baseURI).href;
    } catch (error) {
      throw new Error('参数无效。');
    }
    const {value, dropped} = copy(args, 'dialogArguments');
    const answer = host({
      call,
      url: address,
      features: features === undefined || features === null ? '' : String(features),
      arguments: value,
      dropped,
    });
    return answer && Array.isArray(answer.value) ? revive(answer.value) : undefined;
  };
  define(window, 'showModalDialog', function showModalDialog(url, args, features) {
    return openDialog('modal', url, args, features);
  });
  define(window, 'showModelessDialog', function showModelessDialog(url, args, features) {
    return openDialog('modeless', url, args, features);
  });

  // In a dialog's page: what its opener gave, the value it gives back, and close().
  const dialog = window.top === window ? %DIALOG% : null;
  if (dialog) {
    const given = revive(dialog.arguments);
    Object.defineProperty(window, 'dialogArguments', {get: () => given, configurable: true});
    define(window, 'returnValue', undefined);
    define(window, 'dialogWidth', dialog.width + 'px');
    define(window, 'dialogHeight', dialog.height + 'px');
    define(window, 'close', function close() {
      const {value, dropped} = copy(window.returnValue, 'returnValue');
      host({call: 'close', returnValue: value, dropped});
    });
  }

  // IE's event model: handlers called with the event, `this` the window, as IE called them.
  const attached = new WeakMap();
  const typeOf = (name) => String(name).replace(/^on/i, '').toLowerCase();
  const handlersOf = (target, type) => {
    let types = attached.get(target);
    if (!types) attached.set(target, (types = new Map()));
    let handlers = types.get(type);
    if (!handlers) types.set(type, (handlers = new Map()));
    return handlers;
  };
  function attachEvent(name, handler) {
    if (typeof handler !== 'function') return false;
    const target = this === undefined || this === null ? window : this;
    const type = typeOf(name);
    const handlers = handlersOf(target, type);
    if (!handlers.has(handler)) {
      const listener = (event) => handler.call(window, event);
      handlers.set(handler, listener);
      listen.call(target, type, listener);
    }
    return true;
  }
  function detachEvent(name, handler) {
    const target = this === undefined || this === null ? window : this;
    const type = typeOf(name);
    const handlers = handlersOf(target, type);
    const listener = handlers.get(handler);
    if (listener) {
      handlers.delete(handler);
      unlisten.call(target, type, listener);
    }
  }
  // An event made by the page, with what `template` (createEventObject) holds; true unless a
  // handler cancelled it.
  function fireEvent(name, template) {
    const target = this === undefined || this === null ? window : this;
    const event = new PageEvent(typeOf(name), {bubbles: true, cancelable: true});
    if (template && typeof template === 'object')
      for (const key of Object.keys(template))
        if (!(key in event))
          Object.defineProperty(event, key, {value: template[key], enumerable: true, configurable: true});
    return dispatch.call(target, event);
  }
  for (const target of [window, Document.prototype, Element.prototype]) {
    define(target, 'attachEvent', attachEvent);
    define(target, 'detachEvent', detachEvent);
    define(target, 'fireEvent', fireEvent);
  }
  define(Document.prototype, 'createEventObject', function createEventObject(base) {
    const made = {};
    if (base && typeof base === 'object')
      for (const key in base)
        if (typeof base[key] !== 'function') made[key] = base[key];
    return made;
  });

  // MSXML's DOMDocument on a document of the engine's own, and the members IE gave its nodes.
  const parser = new DOMParser();
  const serializer = new XMLSerializer();
  const documents = new WeakMap(); // a DOMDocument's settings
  const noError = () => ({errorCode: 0, reason: '', line: 0, linepos: 0, srcText: '', url: '', filepos: 0});
  const parseError = (failure, text) => {
    const said = failure.textContent;
    const place = /line (\d+) at column (\d+): ([^\n]*)/.exec(said);
    const line = place ? Number(place[1]) : 0;
    return {
      errorCode: -1072896760,
      reason: (place ? place[3] : said).trim(),
      line,
      linepos: place ? Number(place[2]) : 0,
      srcText: line > 0 ? String(text).split('\n')[line - 1] || '' : '',
      url: '',
      filepos: 0,
    };
  };
  // As MSXML left a document by default: without text nodes that hold only white space.
  const dropBlankText = (node) => {
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === 3 && !/\S/.test(child.data)) node.removeChild(child);
      else if (child.nodeType === 1 && child.getAttribute('xml:space') !== 'preserve') dropBlankText(child);
    }
  };
  const ownerOf = (node) => (node.nodeType === 9 ? node : node.ownerDocument);
  const isHtml = (node) => {
    const owner = ownerOf(node);
    return !owner || owner instanceof HTMLDocument;
  };
  const makeDocument = () => {
    const made = document.implementation.createDocument(null, null, null);
    const state = {async: true, parseError: noError(), readyState: 4, namespaces: '', preserveWhiteSpace: false};
    documents.set(made, state);
    const loadText = (text) => {
      const parsed = parser.parseFromString(String(text), 'text/xml');
      const failure = parsed.getElementsByTagName('parsererror')[0];
      while (made.firstChild) made.removeChild(made.firstChild);
      if (failure) {
        state.parseError = parseError(failure, text);
        return false;
      }
      for (const node of Array.from(parsed.childNodes)) made.appendChild(made.adoptNode(node));
      if (!state.preserveWhiteSpace) dropBlankText(made);
      state.parseError = noError();
      return true;
    };
    const loaded = (request) => {
      if ((request.status >= 200 && request.status < 300) || (request.status === 0 && request.responseText))
        return loadText(request.responseText);
      state.parseError = Object.assign(noError(), {errorCode: -2146697210, reason: '系统未找到指定的对象。'});
      return false;
    };
    const settled = () => {
      state.readyState = 4;
      if (typeof made.onreadystatechange === 'function') made.onreadystatechange.call(made);
    };
    Object.defineProperties(made, {
      async: {get: () => state.async, set: (value) => (state.async = Boolean(value)), configurable: true},
      parseError: {get: () => state.parseError, configurable: true},
      readyState: {get: () => state.readyState, configurable: true},
      preserveWhiteSpace: {
        get: () => state.preserveWhiteSpace,
        set: (value) => (state.preserveWhiteSpace = Boolean(value)),
        configurable: true,
      },
    });
    define(made, 'onreadystatechange', null);
    define(made, 'validateOnParse', true);
    define(made, 'resolveExternals', false);
    define(made, 'loadXML', (text) => loadText(text));
    define(made, 'load', (url) => {
      const request = new XMLHttpRequest();
      request.open('GET', new URL(String(url), document.baseURI).href, state.async);
      if (!state.async) {
        try {
          request.send();
        } catch (error) {
          return loaded({status: 404, responseText: ''});
        }
        return loaded(request);
      }
      state.readyState = 1;
      request.onreadystatechange = () => {
        if (request.readyState !== 4) return;
        loaded(request);
        settled();
      };
      request.send();
      return true;
    });
    define(made, 'setProperty', (name, value) => {
      if (String(name) === 'SelectionNamespaces') state.namespaces = String(value);
    });
    define(made, 'getProperty', (name) => (String(name) === 'SelectionNamespaces' ? state.namespaces : 'XPath'));
    define(made, 'createNode', (type, name, namespace) => {
      const uri = namespace ? String(namespace) : null;
      switch (Number(type)) {
        case 1:
          return made.createElementNS(uri, String(name));
        case 2:
          return made.createAttributeNS(uri, String(name));
        case 3:
          return made.createTextNode('');
        case 4:
          return made.createCDATASection('');
        case 7:
          return made.createProcessingInstruction(String(name), '');
        case 8:
          return made.createComment('');
        default:
          throw new Error('参数无效。');
      }
    });
    return made;
  };
  // The prefixes of a DOMDocument's SelectionNamespaces ("xmlns:a='urn:a' xmlns:b='urn:b'").
  const resolverOf = (node) => {
    const state = documents.get(ownerOf(node));
    const declared = {};
    const pattern = /xmlns:([\w.-]+)\s*=\s*(['"])(.*?)\2/g;
    for (let found; state && (found = pattern.exec(state.namespaces));) declared[found[1]] = found[3];
    return (prefix) => declared[prefix] || node.lookupNamespaceURI(prefix) || null;
  };
  // IXMLDOMNodeList: indices, length, item(), and nextNode()/reset() for walking it.
  class NodeList {
    #next = 0;
    constructor(nodes) {
      nodes.forEach((node, index) => (this[index] = node));
      Object.defineProperty(this, 'length', {value: nodes.length});
    }
    item(index) {
      return this[index] || null;
    }
    nextNode() {
      return this.#next < this.length ? this[this.#next++] : null;
    }
    reset() {
      this.#next = 0;
    }
    *[Symbol.iterator]() {
      for (let index = 0; index < this.length; index++) yield this[index];
    }
  }
  define(Node.prototype, 'selectNodes', function selectNodes(expression) {
    const found = ownerOf(this).evaluate(String(expression), this, resolverOf(this),
                                         XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    const nodes = [];
    for (let index = 0; index < found.snapshotLength; index++) nodes.push(found.snapshotItem(index));
    return new NodeList(nodes);
  });
  define(Node.prototype, 'selectSingleNode', function selectSingleNode(expression) {
    return ownerOf(this).evaluate(String(expression), this, resolverOf(this),
                                  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
  });
  // .xml and .text of an XML document's nodes; on a page's own elements they stay what they were
  // (an element's own property a script sets, or nothing).
  const xmlMember = (name, read, write) => {
    Object.defineProperty(Node.prototype, name, {
      get() {
        return isHtml(this) ? undefined : read(this);
      },
      set(value) {
        if (isHtml(this) || !write)
          Object.defineProperty(this, name, {value, writable: true, enumerable: true, configurable: true});
        else write(this, value);
      },
      configurable: true,
    });
  };
  xmlMember('xml', (node) => serializer.serializeToString(node));
  xmlMember('text', (node) => (node.nodeType === 9 ? (node.documentElement ? node.documentElement.textContent : '') : node.textContent),
            (node, value) => (node.textContent = String(value)));

  // MSXML's XMLHTTP on the engine's XMLHttpRequest, with IE's names (a synchronous send included).
  class XmlHttp {
    #request = new XMLHttpRequest();
    #document = null;
    constructor() {
      this.onreadystatechange = null;
      this.#request.onreadystatechange = () => {
        if (typeof this.onreadystatechange === 'function') this.onreadystatechange.call(this);
      };
    }
    open(method, url, async, user, password) {
      // IE took "false" for false, as its controls converted their arguments.
      const asynchronous = async === undefined ? true : typeof async === 'string' ? !/^(false|0|no)$/i.test(async) : Boolean(async);
      this.#document = null;
      if (arguments.length > 3) this.#request.open(String(method), String(url), asynchronous, user, password);
      else this.#request.open(String(method), String(url), asynchronous);
    }
    send(body) {
      this.#request.send(body === undefined ? null : body);
    }
    abort() {
      this.#request.abort();
    }
    setRequestHeader(name, value) {
      this.#request.setRequestHeader(name, value);
    }
    getResponseHeader(name) {
      return this.#request.getResponseHeader(name) || '';
    }
    getAllResponseHeaders() {
      return this.#request.getAllResponseHeaders();
    }
    get readyState() {
      return this.#request.readyState;
    }
    get status() {
      return this.#request.status;
    }
    get statusText() {
      return this.#request.statusText;
    }
    get responseText() {
      return this.#request.responseText;
    }
    // Always a DOMDocument, as MSXML gave one: empty, with its parseError, when the answer is
    // not XML.
    get responseXML() {
      if (this.#request.readyState !== 4) return null;
      if (!this.#document) {
        this.#document = makeDocument();
        this.#document.loadXML(this.#request.responseText);
      }
      return this.#document;
    }
  }

  const XMLHTTP = new Set(['microsoft.xmlhttp', 'msxml2.xmlhttp', 'msxml2.xmlhttp.3.0', 'msxml2.xmlhttp.4.0',
                           'msxml2.xmlhttp.5.0', 'msxml2.xmlhttp.6.0']);
  const XMLDOM = new Set(['microsoft.xmldom', 'msxml.domdocument', 'msxml2.domdocument', 'msxml2.domdocument.3.0',
                          'msxml2.domdocument.4.0', 'msxml2.domdocument.5.0', 'msxml2.domdocument.6.0',
                          'msxml2.freethreadeddomdocument', 'msxml2.freethreadeddomdocument.3.0',
                          'msxml2.freethreadeddomdocument.6.0']);
  define(window, 'ActiveXObject', function ActiveXObject(name) {
    const wanted = String(name).trim().toLowerCase();
    if (XMLHTTP.has(wanted)) return new XmlHttp();
    if (XMLDOM.has(wanted)) return makeDocument();
    // As IE failed when a control was missing; the program's log names it.
    host({call: 'control', name: String(name).slice(0, 200)});
    const error = new Error('Automation 服务器不能创建对象');
    error.number = -2146827859;
    error.description = error.message;
    throw error;
  });

  // window.clipboardData: text only, through the program's clipboard.
  const isText = (format) => /^(text|url)$/i.test(String(format));
  define(window, 'clipboardData', {
    setData(format, text) {
      if (!isText(format)) return false;
      const answer = host({call: 'clipboard-write', text: String(text)});
      return Boolean(answer && answer.done);
    },
    getData(format) {
      if (!isText(format)) return null;
      const answer = host({call: 'clipboard-read'});
      return answer && typeof answer.text === 'string' ? answer.text : null;
    },
    clearData() {
      const answer = host({call: 'clipboard-write', text: ''});
      return Boolean(answer && answer.done);
    },
  });

  // The small habits.
  Object.defineProperty(document, 'frames', {get: () => window.frames, configurable: true});
  Object.defineProperty(Element.prototype, 'currentStyle', {
    get() {
      return getComputedStyle(this);
    },
    configurable: true,
  });
  const createElement = Document.prototype.createElement;
  define(Document.prototype, 'createElement', function (name, options) {
    if (typeof name === 'string' && /^\s*</.test(name)) {
      const holder = createElement.call(this, 'template');
      holder.innerHTML = name;
      const made = holder.content.firstElementChild;
      if (made) return this.adoptNode(made);
    }
    return createElement.apply(this, arguments);
  });
  const byId = Document.prototype.getElementById;
  define(Document.prototype, 'getElementById', function getElementById(id) {
    const found = byId.apply(this, arguments);
    if (found || id === undefined || id === null || typeof this.getElementsByName !== 'function') return found;
    return this.getElementsByName(String(id))[0] || null;
  });
})();
