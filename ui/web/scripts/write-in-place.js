// Replaces the content of the generated document the page holds, the way a
// stream write into the old engine's document did: the bytes (base64) are
// decoded as GB18030 by the engine's own decoder (as a load with that charset
// decodes them) and parsed by document.open/write/close, so inline scripts run
// and the page's style and quirks mode come from its own text. document.open
// drops every listener, so the link router, the scroll="no" style and the
// height watch, which the engine applies only to new documents, are called
// again here. The page reports its completion (pictures loaded) on the
// console as token + serial, a token page text cannot know.
(function (data, token, serial) {
  var bin = atob(data), n = bin.length, bytes = new Uint8Array(n);
  for (var i = 0; i < n; ++i) bytes[i] = bin.charCodeAt(i);
  var text = new TextDecoder('gb18030').decode(bytes);
  if (location.hash) history.replaceState(null, '', location.href.split('#')[0]);
  document.open();
  document.write(text);
  // The whole text is parsed by now: its style comes before the first
  // layout, which would otherwise be done twice.
  velmoraStyleScrollNo();
  document.close();
  window.scrollTo(0, 0);
  velmoraRouteLinks();
  var styled = false;
  var style = function () {
    if (styled) return;
    styled = true;
    velmoraStyleScrollNo();
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', style); else style();
  velmoraWatchHeight();
  // Complete once its pictures are: a document written over a loaded one
  // may report readyState "complete" at once, before they have arrived.
  var done = function () { console.log(token + serial); };
  var settle = function () {
    var left = 1, one = function () { if (--left === 0) done(); };
    Array.prototype.forEach.call(document.images, function (i) {
      if (i.complete || i.loading === 'lazy') return;
      ++left;
      i.addEventListener('load', one);
      i.addEventListener('error', one);
    });
    one();
  };
  if (document.readyState === 'complete') settle(); else window.addEventListener('load', settle);
  // The height of the written document, laid out: the view's scroll bar
  // measures it without asking again.
  return document.body ? document.body.scrollHeight : -1;
})
