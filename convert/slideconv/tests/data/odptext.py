# Prints the paragraphs of an ODF presentation's pages and notes, one a line (UTF-8), as
# LibreOffice read them back from the .ppt.
import sys, zipfile, xml.etree.ElementTree as ET
T = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("content.xml"))
for p in root.iter(T + "p"):
    print("".join(p.itertext()))
