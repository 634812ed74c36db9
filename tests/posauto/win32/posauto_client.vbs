' A VBScript client of posauto.QELTarvixClass, run by cscript under Wine.
'   cscript //nologo posauto_client.vbs missing     poscomm.dll out of reach
'   cscript //nologo posauto_client.vbs host PORT   poscomm.dll reachable, poshost on PORT
' Ends with the line "N passed, N failed" and exits with the number failed.
Option Explicit

Const kCard = "4938410000000018"
Const kCampaignCard = "4938410000003004"
Const kExpiry = "3012"
Const kCvc = "123"
Const kLibraryMissing = -2147024770  ' HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)

Dim passed, failed
passed = 0
failed = 0

Sub Check(what, actual, expected)
    If CStr(actual) = CStr(expected) Then
        passed = passed + 1
    Else
        failed = failed + 1
        WScript.Echo "FAIL " & what & ": got [" & actual & "], expected [" & expected & "]"
    End If
End Sub

Sub CheckTrue(what, condition)
    If condition Then
        passed = passed + 1
    Else
        failed = failed + 1
        WScript.Echo "FAIL " & what
    End If
End Sub

Function Order(n)
    Order = "VBS-" & Right("00000000000000000000" & CStr(n) & CStr(Int(Timer * 100)), 20)
End Function

' Every accessor of a new object, or after a method that failed.
Sub CheckBlankAnswer(what, o)
    Check what & " GetApprovedCode", o.GetApprovedCode, "0"
    Dim names, values, i
    names = Array("GetInstNumber", "GetInstAmount", "GetPoint", "GetPointTL", "GetTPPoint", _
                  "GetTPPointTL", "GetAuthcode", "GetHostlogkey", "GetVFTAmount", "GetVFTRate", _
                  "GetVFTDayCount", "GetResponseCode", "GetResponseText")
    values = Array(o.GetInstNumber, o.GetInstAmount, o.GetPoint, o.GetPointTL, o.GetTPPoint, _
                   o.GetTPPointTL, o.GetAuthcode, o.GetHostlogkey, o.GetVFTAmount, o.GetVFTRate, _
                   o.GetVFTDayCount, o.GetResponseCode, o.GetResponseText)
    For i = 0 To UBound(names)
        Check what & " " & names(i), values(i), ""
    Next
End Sub

' The method before this call failed; it must have raised the library error.
Sub ExpectRaised(what, o)
    Check what & " Err.Number", Err.Number, kLibraryMissing
    CheckTrue what & " Err.Description names poscomm", InStr(Err.Description, "poscomm") > 0
    Err.Clear
    CheckBlankAnswer what, o
End Sub

Sub RunWithoutLibrary()
    Dim o, r, i
    Set o = CreateObject("posauto.QELTarvixClass")
    CheckBlankAnswer "new object", o
    Check "GetCampMessageCount", o.GetCampMessageCount, ""
    For i = -1 To 11
        Check "GetCampMessage(" & i & ")", o.GetCampMessage(i), ""
        Check "GetCampCode(" & i & ")", o.GetCampCode(i), ""
    Next
    CheckTrue "SetHostIP gives Empty", IsEmpty(o.SetHostIP("127.0.0.1"))
    CheckTrue "SetKOICode gives Empty", IsEmpty(o.SetKOICode(""))

    On Error Resume Next
    r = o.DoAuthTran(kCard, kExpiry, kCvc, Order(1), "1000", "TL", "00")
    ExpectRaised "DoAuthTran", o
    r = o.DoSaleTran(kCard, kExpiry, kCvc, Order(2), "1000", "TL", "00", "00", "000000")
    ExpectRaised "DoSaleTran", o
    r = o.DoCaptTran("123456789012345678", "AB12CD", "1000", "TL", "00")
    ExpectRaised "DoCaptTran", o
    r = o.DoAuthReverseTran("123456789012345678", "AB12CD")
    ExpectRaised "DoAuthReverseTran", o
    r = o.DoSaleReverseTran("123456789012345678", "AB12CD")
    ExpectRaised "DoSaleReverseTran", o
    r = o.DoCaptReverseTran("123456789012345678", "AB12CD")
    ExpectRaised "DoCaptReverseTran", o
    r = o.DoReturnTran("123456789012345678", "AB12CD", "500", "TL")
    ExpectRaised "DoReturnTran", o
    r = o.DoReturnReverseTran("123456789012345678", "AB12CD")
    ExpectRaised "DoReturnReverseTran", o
    r = o.DoPointUsageTran(kCard, kExpiry, Order(3), "100", "TL")
    ExpectRaised "DoPointUsageTran", o
    r = o.DoPointInquiryTran(kCard, kExpiry)
    ExpectRaised "DoPointInquiryTran", o
    r = o.DoPointReverseTran("123456789012345678")
    ExpectRaised "DoPointReverseTran", o
    r = o.DoVFTInquiry(kCard, "90000", "06", "VF06")
    ExpectRaised "DoVFTInquiry", o
    r = o.DoVFTSale(kCard, kExpiry, kCvc, Order(4), "90000", "TL", "06", "VF06")
    ExpectRaised "DoVFTSale", o
    r = o.DoVFTSaleReverse("123456789012345678", "AB12CD")
    ExpectRaised "DoVFTSaleReverse", o
    r = o.DoKOIInquiryTran(kCampaignCard)
    ExpectRaised "DoKOIInquiryTran", o
    Check "campaigns after a failed inquiry", o.GetCampMessage(1), ""
    On Error GoTo 0
End Sub

' An approved card answer: result "100", flag "1", a host log key and an
' authorisation code of their widths.
Sub CheckApproved(what, o, r)
    Check what & " result", r, "100"
    Check what & " GetApprovedCode", o.GetApprovedCode, "1"
    Check what & " GetHostlogkey length", Len(o.GetHostlogkey), 18
End Sub

Sub RunAgainstHost(port)
    Dim o, r, key, code, saleKey, saleCode
    Set o = CreateObject("posauto.QELTarvixClass")
    o.SetHostIP "127.0.0.1"
    o.SetOwnIP "127.0.0.1"
    o.SetPort port
    o.SetMid "1234567890"
    o.SetTid "12345678"

    ' Seven arguments: the point fields go out as "00" and "000000" (anything
    ' else than two and six digits would come back as 187 or 186).
    r = o.DoAuthTran(kCard, kExpiry, kCvc, Order(11), "1000", "TL", "00")
    CheckApproved "DoAuthTran", o, r
    ' The host earns amount/100 points times (1 + multpoint) plus extpoint.
    Check "DoAuthTran with the default point fields", o.GetPointTL, "000000000010"
    Check "DoAuthTran GetAuthcode length", Len(o.GetAuthcode), 6
    key = o.GetHostlogkey
    code = o.GetAuthcode
    r = o.DoCaptTran(key, code, "1000", "TL", "00")
    CheckApproved "DoCaptTran", o, r
    r = o.DoCaptReverseTran(o.GetHostlogkey, o.GetAuthcode)
    Check "DoCaptReverseTran result", r, "100"

    r = o.DoAuthTran(kCard, kExpiry, kCvc, Order(12), "1500", "TL", "00", "00", "000000")
    CheckApproved "second DoAuthTran", o, r
    code = o.GetAuthcode
    r = o.DoAuthReverseTran(o.GetHostlogkey, code & "XY")
    Check "DoAuthReverseTran result", r, "100"
    Check "DoAuthReverseTran keeps the authcode argument", o.GetAuthcode, code

    r = o.DoSaleTran(kCard, kExpiry, kCvc, Order(13), "2000", "TL", "00")
    CheckApproved "DoSaleTran", o, r
    saleKey = o.GetHostlogkey
    saleCode = o.GetAuthcode
    r = o.DoReturnTran(saleKey, saleCode, "500", "TL")
    CheckApproved "DoReturnTran", o, r
    r = o.DoReturnReverseTran(o.GetHostlogkey, o.GetAuthcode)
    Check "DoReturnReverseTran result", r, "100"

    r = o.DoSaleTran(kCard, kExpiry, kCvc, Order(14), "2500", "TL", "00")
    CheckApproved "second DoSaleTran", o, r
    r = o.DoSaleReverseTran(o.GetHostlogkey, o.GetAuthcode)
    Check "DoSaleReverseTran result", r, "100"

    r = o.DoPointInquiryTran(kCard, kExpiry)
    Check "DoPointInquiryTran result", r, "100"
    Check "DoPointInquiryTran GetPoint", o.GetPoint, ""
    Check "DoPointInquiryTran GetPointTL", o.GetPointTL, ""
    CheckTrue "DoPointInquiryTran balance in GetTPPoint", Len(o.GetTPPoint) > 0
    r = o.DoPointUsageTran(kCard, kExpiry, Order(15), "100", "TL")
    CheckApproved "DoPointUsageTran", o, r
    r = o.DoPointReverseTran(o.GetHostlogkey)
    Check "DoPointReverseTran result", r, "100"
    Check "DoPointReverseTran GetPoint", o.GetPoint, ""

    RunVFT o
    RunKOI o
    RunDeclinesAndAccessors o
End Sub

Sub RunVFT(o)
    Dim r
    r = o.DoVFTInquiry(kCard, "90000", "06", "VF06")
    Check "DoVFTInquiry result", r, "100"
    Check "DoVFTInquiry GetInstNumber", o.GetInstNumber, "06"
    CheckTrue "DoVFTInquiry GetVFTAmount", Len(o.GetVFTAmount) > 0
    r = o.DoVFTSale(kCard, kExpiry, kCvc, Order(16), "90000", "TL", "06", "VF06")
    Check "DoVFTSale result", r, "100"
    Check "DoVFTSale GetApprovedCode", o.GetApprovedCode, "1"
    r = o.DoVFTSaleReverse(o.GetHostlogkey, o.GetAuthcode)
    Check "DoVFTSaleReverse result", r, "100"
End Sub

Sub RunKOI(o)
    Dim r
    r = o.DoKOIInquiryTran(kCampaignCard)
    Check "DoKOIInquiryTran result", r, "100"
    Check "DoKOIInquiryTran GetCampMessageCount", o.GetCampMessageCount, "3"
    Dim i, index
    For i = 1 To 3
        CheckTrue "GetCampCode(" & i & ")", Len(o.GetCampCode(i)) = 1
        CheckTrue "GetCampMessage(" & i & ")", Len(o.GetCampMessage(i)) > 0
    Next
    index = 4
    Check "GetCampMessage(4)", o.GetCampMessage(index), ""
    Check "GetCampMessage(0)", o.GetCampMessage(0), ""
    Check "GetCampMessage(11)", o.GetCampMessage(11), ""
    ' The campaigns stay through other transactions.
    r = o.DoPointInquiryTran(kCard, kExpiry)
    Check "campaign count after another transaction", o.GetCampMessageCount, "3"
End Sub

Sub RunDeclinesAndAccessors(o)
    Dim r
    ' A declined sale: its texts come back, the flag stays "0".
    r = o.DoSaleTran("4938410000000059", kExpiry, kCvc, Order(17), "1000", "TL", "00")
    Check "declined sale result", r, "100"
    Check "declined sale GetApprovedCode", o.GetApprovedCode, "0"
    Check "declined sale GetResponseCode", o.GetResponseCode, "0005"
    CheckTrue "declined sale GetResponseText", InStr(o.GetResponseText, "DO NOT HONOUR") > 0

    ' A bad setting comes back as the library's result code, not as an error.
    o.SetMid "12"
    r = o.DoSaleTran(kCard, kExpiry, kCvc, Order(18), "1000", "TL", "00")
    Check "short merchant number", r, "142"

    ' Every accessor reads without error.
    Dim names, values, n
    names = Array("GetInstNumber", "GetInstAmount", "GetApprovedCode", "GetPoint", "GetPointTL", _
                  "GetTPPoint", "GetTPPointTL", "GetAuthcode", "GetHostlogkey", "GetVFTAmount", _
                  "GetVFTRate", "GetVFTDayCount", "GetCampMessageCount", "GetResponseCode", _
                  "GetResponseText")
    values = Array(o.GetInstNumber, o.GetInstAmount, o.GetApprovedCode, o.GetPoint, _
                   o.GetPointTL, o.GetTPPoint, o.GetTPPointTL, o.GetAuthcode, o.GetHostlogkey, _
                   o.GetVFTAmount, o.GetVFTRate, o.GetVFTDayCount, o.GetCampMessageCount, _
                   o.GetResponseCode, o.GetResponseText)
    For n = 0 To UBound(names)
        Check names(n) & " type", TypeName(values(n)), "String"
    Next
End Sub

Dim mode
mode = ""
If WScript.Arguments.Count > 0 Then mode = WScript.Arguments(0)
If mode = "missing" Then
    RunWithoutLibrary
ElseIf mode = "host" Then
    RunAgainstHost WScript.Arguments(1)
Else
    failed = failed + 1
    WScript.Echo "FAIL unknown mode [" & mode & "]"
End If
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
