// Pages whose body says scroll="no" show no scroll bar of their own; they are
// scrolled from outside only. They are the generated pages, whose style sheets
// were written for an older engine: the rules that give them their intended
// look here (layoutStyle) come with the hidden scroll bar. The style stays on
// the window as velmoraStyleScrollNo for a write into the document to call;
// it adds its rules once per document content.
(function (layoutStyle) {
  window.velmoraStyleScrollNo = function () {
    var b = document.body;
    if (!b || (b.getAttribute('scroll') || '').toLowerCase() !== 'no') return;
    // Once per document content: a write replaces the content, not the document.
    if (document.velmoraScrollNo && document.velmoraScrollNo.isConnected) return;
    var s = document.createElement('style');
    document.velmoraScrollNo = s;
    s.textContent = 'html,body{overflow:hidden !important}' + layoutStyle;
    (document.head || document.documentElement).appendChild(s);
  };
  window.velmoraStyleScrollNo();
})
