// Catches left clicks on links that only change the fragment of the current
// document, and on about: links (Chromium follows neither through the
// navigation hook), and hands them to the hook as a navigation to the routing
// scheme. A write into the document (document.open) drops every listener, so
// the router stays on the window as velmoraRouteLinks for the write to call.
// It acts only in documents the program generated (under base): a page from
// the network keeps its links to itself.
(function (scheme, base) {
  var route = function (e) {
    if (e.button !== 0 || e.defaultPrevented) return;
    if (location.href.split('#')[0] !== base) return;
    var n = e.target;
    while (n && !(n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area') && n.hasAttribute('href')))
      n = n.parentNode;
    if (!n) return;
    var t = (n.getAttribute('target') || '').toLowerCase();
    if (t && t !== '_self' && t !== '_top' && t !== '_parent') return;
    var href = n.href;
    var cut = href.indexOf('#');
    var fragment = cut >= 0 && href.substring(0, cut) === location.href.split('#')[0];
    if (!fragment && href.toLowerCase().indexOf('about:') !== 0) return;
    e.preventDefault();
    location.href = scheme + ':' + encodeURIComponent(href);
  };
  window.velmoraRouteLinks = function () {
    document.addEventListener('click', route, false);
  };
  window.velmoraRouteLinks();
})
