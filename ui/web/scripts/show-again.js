// A kept document shown again: from its top, without the fragment it was
// left at, and with the pictures that failed while it was out of sight (or
// before) asked for again, as a fresh document would ask for them.
(function () {
  if (location.hash) history.replaceState(null, '', location.href.split('#')[0]);
  window.scrollTo(0, 0);
  var pictures = document.images;
  for (var i = 0; i < pictures.length; ++i) {
    var img = pictures[i];
    if (img.complete && img.naturalWidth === 0 && img.src) {
      var src = img.src;
      img.removeAttribute('src');
      img.src = src;
    }
  }
})
