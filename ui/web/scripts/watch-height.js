// Tells the view the height of the document (the body's scrollHeight) whenever
// it changes: at its first layout, as its pictures arrive or fail, and when the
// view is resized, so that the view's scroll bar measures the page the user
// sees rather than waiting for its last picture. A resize observer reports
// from the rendering update, before that frame is painted. A write into the
// document (document.open) drops every listener and every element observed,
// so the watch stays on the window as velmoraWatchHeight for the write to
// call again.
(function (report) {
  var last = -1, observer = null;
  var measure = function () {
    var b = document.body;
    if (!b) return;
    var h = b.scrollHeight;
    if (h === last) return;
    last = h;
    console.log(report + h);
  };
  var observe = function () {
    if (document.documentElement) observer.observe(document.documentElement);
    if (document.body) observer.observe(document.body);
    measure();
  };
  window.velmoraWatchHeight = function () {
    last = -1;
    if (observer) observer.disconnect();
    observer = new ResizeObserver(measure);
    // Pictures: load and error do not bubble, so they are caught on the way down.
    document.addEventListener('load', measure, true);
    document.addEventListener('error', measure, true);
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', observe);
    else observe();
  };
  window.velmoraWatchHeight();
})
