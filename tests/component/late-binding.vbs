' Late binding from VBScript: both ProgIDs, the two methods, list files, an
' error result, the quiet property and file names in any script. Wine's
' script host prints no script errors and exits 0 on them, so every outcome
' is checked here and the last line is PASS only when all went well.
'
'   cscript //nologo late-binding.vbs WORKDIR CORPUSDIR GREEK JAPANESE EMOJI
'   cscript //nologo late-binding.vbs unregistered
'
' GREEK, JAPANESE and EMOJI are three file names (without ".pdf") outside the ANSI code page: Wine's
' VBScript has no ChrW to build them here, and this file is read in the ANSI code page.
Option Explicit

Dim failures
failures = 0

Sub Check(condition, what)
    If Not condition Then
        WScript.Echo "FAIL: " & what
        failures = failures + 1
    End If
End Sub

Sub Finish()
    If failures = 0 Then
        WScript.Echo "PASS"
        WScript.Quit 0
    End If
    WScript.Quit 1
End Sub

If WScript.Arguments(0) = "unregistered" Then
    On Error Resume Next
    Dim missing
    Set missing = CreateObject("Corvex.CorvexCom")
    Check Err.Number <> 0, "CreateObject before registration succeeded"
    On Error GoTo 0
    Finish
End If

Dim work, corpus, tcpdfA, tcpdfB, wordA, wordB, trivial
work = WScript.Arguments(0)
corpus = WScript.Arguments(1)
tcpdfA = corpus & "\gen-pair-tcpdf-a.pdf"
tcpdfB = corpus & "\gen-pair-tcpdf-b.pdf"
wordA = corpus & "\gen-pair-word-a.pdf"
wordB = corpus & "\gen-pair-word-b.pdf"
trivial = corpus & "\lo-writer-trivial.pdf"

Dim corvex, versioned, result
Set corvex = CreateObject("Corvex.CorvexCom")
Set versioned = CreateObject("Corvex.CorvexCom.1")

' Progress text is printed until quiet is set (the driver checks the output).
result = corvex.getCorvexFile(tcpdfA, tcpdfB, work & "\pair.pdf")
Check result = "", "getCorvexFile: " & result
Check TypeName(result) = "String", "result type " & TypeName(result)
WScript.Echo "--quiet--"
corvex.quiet = 1
versioned.quiet = 1

result = versioned.getCorvexFile(wordA, wordB, "-o" & work & "\pair-versioned.pdf")
Check result = "", "versioned ProgID, -o output: " & result

result = corvex.getCorvexFile(tcpdfA, tcpdfB, "-x" & work & "\wrong.pdf")
Check result = "Wrong program parameteres in output file, must precede with -o", _
    "wrong output argument: " & result

result = corvex.getCorvexToFile(wordA, work & "\in-place.pdf")
Check result = "", "in place, new target: " & result
result = corvex.getCorvexToFile(wordB, work & "\in-place.pdf")
Check result = "", "in place, append: " & result

Dim fso, list
Set fso = CreateObject("Scripting.FileSystemObject")
Set list = fso.CreateTextFile(work & "\list.txt", True)
list.Write tcpdfA & vbCrLf & trivial & vbCrLf & tcpdfB & vbCrLf
list.Close
result = corvex.getCorvexFile(work & "\list.txt", tcpdfB, work & "\refused.pdf")
Check result = "A list file takes no second input file: '" & tcpdfB & "'; nothing was written", _
    "list file with a second input: " & result
result = corvex.getCorvexFile(work & "\list.txt", "", work & "\from-list.pdf")
Check result = "", "list file: " & result

result = corvex.getCorvexToFile(work & "\no-such-list.txt", work & "\unused.pdf")
Check result = "Unable to open file list: '" & work & "\no-such-list.txt'" & vbCrLf, _
    "missing list file: " & result

' Paths in any script. The driver made the inputs and the two lists (one in UTF-8 with a byte-order
' mark, one in the ANSI code page).
Dim greek, japanese, emoji, both
greek = work & "\" & WScript.Arguments(2)
japanese = work & "\" & WScript.Arguments(3)
emoji = work & "\" & WScript.Arguments(4)
both = greek & "-" & WScript.Arguments(3) & ".pdf"

result = corvex.getCorvexFile(greek & ".pdf", japanese & ".pdf", emoji & "-joined.pdf")
Check result = "", "join of Greek and Japanese names: " & result
result = corvex.getCorvexToFile(japanese & ".pdf", both)
Check result = "", "in place, new target with a Greek and Japanese name: " & result
result = corvex.getCorvexToFile(emoji & ".pdf", both)
Check result = "", "in place, append of an emoji name: " & result
result = corvex.getCorvexFile(greek & ".pdf", emoji & "-missing.pdf", work & "\unused.pdf")
Check result = "Can't open file: '" & emoji & "-missing.pdf', err no: 2", _
    "result string with an emoji name: " & result
result = corvex.getCorvexFile(work & "\utf8-list.txt", "", emoji & "-list.pdf")
Check result = "", "UTF-8 list file: " & result
result = corvex.getCorvexFile(work & "\ansi-list.txt", "", work & "\from-ansi-list.pdf")
Check result = "", "ANSI list file: " & result

Finish
