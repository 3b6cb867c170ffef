# Writes a flat ODF presentation: N slides with a title and outline placeholder, a plain text
# box and speaker notes, plus document title and author. The fixtures were made with
#   python3 mkdeck.py deck3.fodp 3 deck1; python3 mkdeck.py deck120.fodp 120 "Long deck"
#   soffice --headless --convert-to ppt deckN.fodp; gzip -9 deckN.ppt
#   soffice --headless --convert-to odp deckN.ppt; python3 odptext.py deckN.odp > deckN.soffice.txt
#   gsf props deck3.ppt dc:title dc:creator > deck3.gsfprops.txt
import sys
n = int(sys.argv[2]); out = sys.argv[1]; title = sys.argv[3] if len(sys.argv) > 3 else "deck"
slides = []
for i in range(1, n + 1):
    slides.append(f'''<draw:page draw:name="p{i}" draw:master-page-name="Default">
<draw:frame presentation:class="title" svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="3cm"><draw:text-box><text:p>Title {i}</text:p></draw:text-box></draw:frame>
<draw:frame presentation:class="outline" svg:x="2cm" svg:y="5cm" svg:width="24cm" svg:height="10cm"><draw:text-box><text:list><text:list-item><text:p>Point {i} 本文</text:p></text:list-item><text:list-item><text:p>Second {i}</text:p></text:list-item></text:list></draw:text-box></draw:frame>
<draw:frame svg:x="2cm" svg:y="16cm" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Box {i}</text:p></draw:text-box></draw:frame>
<presentation:notes><draw:frame presentation:class="notes" svg:x="2cm" svg:y="14cm" svg:width="17cm" svg:height="10cm"><draw:text-box><text:p>Note {i}</text:p></draw:text-box></draw:frame></presentation:notes>
</draw:page>''')
open(out, "w", encoding="utf-8").write(f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:meta><dc:title>{title}</dc:title><meta:initial-creator>Hanako Suzuki</meta:initial-creator><dc:creator>Hanako Suzuki</dc:creator></office:meta>
<office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="21cm"/></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
<office:body><office:presentation>
{"".join(slides)}
</office:presentation></office:body></office:document>''')
