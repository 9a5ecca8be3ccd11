// Tells the view that a document, loaded or written, has been parsed.
(function (report) {
  console.log(report);
})
