// Tells the view that a loaded document has been parsed, with its height
// laid out (the body's scrollHeight, the scroll="no" style applied first when
// its script has been defined already; it keeps to one style per document).
(function (report) {
  if (window.velmoraStyleScrollNo) velmoraStyleScrollNo();
  console.log(report + (document.body ? document.body.scrollHeight : -1));
})
