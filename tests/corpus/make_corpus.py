#!/usr/bin/env python3
"""Writes the hostile-answer corpus: answers of the four catalogue services and
of the software information, broken or hostile on purpose. Run from anywhere;
the files are committed, this only documents and regenerates them."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DECL = '<?xml version="1.0" encoding="UTF-8"?>\n'


def put(path, data):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(full, 'wb') as f:
        f.write(data)


def item(tag, fields):
    return '<%s>%s</%s>' % (tag, ''.join('<%s>%s</%s>' % (k, v, k) for k, v in fields), tag)


def search(items, total='3', decl=DECL, root='taobaoke_items_get_response', root_attrs=''):
    return (decl + '<%s%s><total_results>%s</total_results><taobaoke_items>' % (root, root_attrs, total) +
            ''.join(item('taobaoke_item', f) for f in items) + '</taobaoke_items></%s>\n' % root)


def shop(items, total='3'):
    return (DECL + '<items_get_response><total_results>%s</total_results><items>' % total +
            ''.join(item('item', f) for f in items) + '</items></items_get_response>\n')


def cats(items):
    return (DECL + '<itemcats_get_response><item_cats>' + ''.join(item('item_cat', f) for f in items) +
            '</item_cats></itemcats_get_response>\n')


def convert(items):
    return (DECL + '<taobaoke_items_convert_response><total_results>%d</total_results><taobaoke_items>' %
            len(items) + ''.join(item('taobaoke_item', f) for f in items) +
            '</taobaoke_items></taobaoke_items_convert_response>\n')


def good(n=3, title='新款连衣裙'):
    return [[('nick', '卖家%d' % i), ('title', '%s%d' % (title, i)), ('price', '10.00'),
             ('pic_url', 'http://img.example/%d.jpg' % i), ('click_url', 'http://s.click.example/%d' % i),
             ('shop_click_url', 'http://shop.example/%d' % i), ('seller_credit_score', '5'),
             ('num_iid', str(1000 + i))] for i in range(n)]


def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


# ---- search answers ----
sound = search(good())
put('search/truncated.xml', sound[:len(sound) // 2])
put('search/no-declaration-gbk-bytes.xml', search(good()).replace(DECL, '').encode('gbk'))
put('search/declared-utf8-gbk-bytes.xml', search(good()).encode('gbk'))
put('search/euc-jp-bad-byte.xml',
    b'<?xml version="1.0" encoding="EUC-JP"?>\n<r><total_results>1</total_results><taobaoke_items>'
    b'<i><title>\xa4\xa2\xff\xfe</title></i></taobaoke_items></r>\n')
put('search/utf16le-bom.xml', b'\xff\xfe' + search(good(), decl='<?xml version="1.0" encoding="UTF-16"?>\n').encode('utf-16-le'))
put('search/utf16be-no-bom.xml', search(good(), decl='<?xml version="1.0" encoding="UTF-16"?>\n').encode('utf-16-be'))
put('search/utf16-declared-8bit-body.xml', search(good(), decl='<?xml version="1.0" encoding="UTF-16"?>\n'))
put('search/utf8-bom.xml', b'\xef\xbb\xbf' + search(good()).encode())
put('search/xxe-file.xml', '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]>' +
    search([[('title', '&x;')]], decl=''))
put('search/xxe-http.xml', '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "http://127.0.0.1:9/x">]>' +
    search([[('title', '&x;')]], decl=''))
put('search/parameter-entity-dtd.xml',
    '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY % p SYSTEM "http://127.0.0.1:9/p.dtd"> %p;]>' +
    search(good(), decl=''))
laughs = '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY l0 "ha">' + ''.join(
    '<!ENTITY l%d "%s">' % (i, ('&l%d;' % (i - 1)) * 10) for i in range(1, 10)) + ']>'
put('search/billion-laughs.xml', laughs + search([[('title', '&l9;')]], decl=''))
put('search/quadratic-blowup.xml', '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "' + 'x' * 20000 + '">]>' +
    search([[('title', '&a;' * 5000)]], decl=''))
put('search/attlist-defaults.xml', '<?xml version="1.0"?><!DOCTYPE r [<!ATTLIST r ' +
    ' '.join('xmlns:p%d CDATA "u%d"' % (i, i) for i in range(3000)) + '>]>' + search(good(), decl='', root='r'))
put('search/nesting-20000.xml', DECL + '<r><total_results>1</total_results><taobaoke_items><i><title>' +
    '<b>' * 20000 + '</b>' * 20000 + '</title></i></taobaoke_items></r>\n')
put('search/field-with-children.xml', search([[('title', 'a<b>bold</b>')], [('title', 'x')]]))
put('search/items-10000.xml', search([[('title', 't%d' % i), ('nick', 'n%d' % i)] for i in range(10000)], total='10000'))
put('search/total-negative.xml', search(good(), total='-5'))
put('search/total-huge.xml', search(good(), total='99999999999999999999999'))
put('search/total-not-a-number.xml', search(good(), total='abc'))
put('search/credit-scores.xml', search([[('title', 'c%s' % s), ('nick', 'n%s' % s), ('seller_credit_score', s)]
                                        for s in ('0', '21', 'abc', '-1')]))
hostile_titles = [
    '<script>alert(1)</script>x', '<img src=x onerror=alert(1)>', '<a href="javascript:alert(1)">j</a>',
    '<a href="data:text/html,<script>alert(1)</script>">d</a>', '"><script>alert(1)</script>',
    "'><svg onload=alert(1)>", '<span class=H onmouseover="alert(1)">s</span>',
    '<SCRIPT SRC=//x.example/x.js></SCRIPT>', '<iframe src="javascript:alert(1)"></iframe>',
    '<b style="background:url(javascript:alert(1))">b</b>', '</div></body><script>x</script>',
    '<!--<script>x</script>-->ok', '<span class="x" onclick=alert(1)//>q</span>']
put('search/titles-script.xml', search(
    [[('title', esc(t)), ('nick', esc('n"><script>%d</script>' % i)), ('click_url', 'javascript:alert(%d)' % i),
      ('shop_click_url', 'data:text/html,x'), ('pic_url', 'javascript:x'), ('price', esc('1"onmouseover="x')),
      ('item_location', esc('<img src=x onerror=y>'))] for i, t in enumerate(hostile_titles)]))
put('search/quadratic-title.xml', search([[('title', esc('<b>' * 8000 + '</i>' * 8000))],
                                         [('title', esc('<a x' * 8000))],
                                         [('title', esc('<script></script>' * 4000))]]))
attrs = ''.join(' a%d=""' % i for i in range(20000))
put('search/attributes-20000.xml', search(good(), root_attrs=attrs))
put('search/attributes-256.xml', search(good(), root_attrs=''.join(' a%d="v"' % i for i in range(256))))
put('search/marker-missing.xml', DECL + '<error_response><code>7</code><msg>limit</msg></error_response>\n')
put('search/long-titles-1mib.xml', search([[('title', '连衣裙' * 2900 + str(i)), ('nick', 'n%d' % i)]
                                          for i in range(40)], total='40'))
put('search/ebcdic.xml', '<?xml version="1.0" encoding="IBM037"?><r/>'.encode('cp037'))
put('search/empty.xml', b'')

# ---- category answers ----
put('itemcats/truncated.xml', cats([[('cid', '1'), ('name', '女装')]])[:60])
put('itemcats/field-with-children.xml', cats([[('cid', '1'), ('name', '<x/>')]]))
put('itemcats/items-10000.xml', cats([[('cid', str(i)), ('name', 'c%d' % i)] for i in range(10000)]))
put('itemcats/utf16le-bom.xml', b'\xff\xfe' + cats([[('cid', '1'), ('name', '女装')]]).replace(
    'UTF-8', 'UTF-16').encode('utf-16-le'))
put('itemcats/gbk.xml', cats([[('cid', '1'), ('name', '女装')]]).replace('UTF-8', 'GB2312').encode('gbk'))

# ---- seller item (shop) answers ----
put('items/titles-script.xml', shop([[('title', esc(t)), ('nick', 's'), ('num_iid', str(i)),
                                      ('pic_url', 'javascript:x'), ('price', esc('"><b>'))]
                                     for i, t in enumerate(hostile_titles)], total='13'))
put('items/quadratic-title.xml', shop([[('title', esc('<b>' * 8000 + '</i>' * 8000)), ('num_iid', '1')]], total='1'))
put('items/attributes-on-item.xml', shop([[('title', 't')]]).replace('<item>', '<item' + attrs + '>', 1))
put('items/total-huge.xml', shop(good(2), total='99999999999999999999'))
put('items/location-with-children.xml', shop([[('title', 't'), ('location', '<city><b>x</b></city>')]]))

# ---- conversion answers ----
put('convert/unsafe-links.xml', convert([[('num_iid', '1'), ('title', 't'), ('click_url', 'javascript:alert(1)')],
                                         [('num_iid', '2'), ('title', 't'), ('click_url', 'data:text/html,x')]]))
put('convert/truncated.xml', convert(good(2))[:100])

# ---- software information ----
put('softinfo/sound.txt', 'ok\nk=extra3\nk=extra1\nk=Velmora2\nk=v2.0\nk=http://up.example/v.zip\nk=extra2\n')
put('softinfo/invalid-utf8.txt', b'ok\nk=\xc3\x28\nk=\xed\xa0\x80\nk=x\n')
put('softinfo/overlong-utf8.txt', b'ok\nk=\xc0\xaf\n')
put('softinfo/unclosed-quote.txt', 'ok\nk="a\nk=b\nk=c\n')
put('softinfo/error.txt', 'error')
put('softinfo/nul-bytes.txt', b'ok\nk=a\x00b\nk=c\n')

# ---- sound answers: the reference pages and the transport cases ----
put('search/sound.xml', search(good()))
put('items/sound.xml', shop([[('title', esc('<span class=H>新款</span>%d' % i)), ('num_iid', str(i)), ('price', '1.00'),
                              ('pic_url', 'http://img.example/%d.jpg' % i)] for i in range(3)], total='3'))
