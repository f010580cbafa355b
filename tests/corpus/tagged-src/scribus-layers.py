import scribus
scribus.newDocument((420.0, 595.0), (20, 20, 20, 20), scribus.PORTRAIT, 1, scribus.UNIT_POINTS, scribus.PAGE_1, 0, 2)
scribus.createLayer("Print marks")
scribus.createLayer("Answers")
scribus.setActiveLayer("Background")
t = scribus.createText(40, 40, 300, 40)
scribus.setText("A worksheet made by Scribus", t)
scribus.setActiveLayer("Answers")
a = scribus.createText(40, 100, 300, 40)
scribus.setText("The answer is 42", a)
scribus.setActiveLayer("Print marks")
m = scribus.createText(40, 160, 300, 40)
scribus.setText("Print mark", m)
scribus.gotoPage(2)
scribus.setActiveLayer("Answers")
b = scribus.createText(40, 100, 300, 40)
scribus.setText("Second page answer", b)
scribus.setLayerVisible("Answers", False)
scribus.setLayerPrintable("Print marks", False)
pdf = scribus.PDFfile()
pdf.file = "scribus-layers.pdf"
pdf.version = 15
pdf.useLayers = True
pdf.fontEmbedding = 2
pdf.save()
scribus.closeDoc()
