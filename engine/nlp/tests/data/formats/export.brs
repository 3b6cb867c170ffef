*** BRS DOCUMENT BOUNDARY ***
..DOCN: brs-1
..TI: Exported record
..AUTHOR: Clerk
..SECTION: Harbour
..TXT: The exported text.

A second paragraph.
*** BRS DOCUMENT BOUNDARY ***
..DOCN: brs-2
..TXT: Another.
