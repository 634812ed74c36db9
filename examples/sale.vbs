' A sale through posauto.QELTarvixClass, and its answer.
'   cscript //nologo sale.vbs HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT
' posauto.dll must be registered (regsvr32 posauto.dll) and poscomm.dll
' within the program's reach (its folder, the current folder or PATH).
Option Explicit

Dim args, o, result, orderId
Set args = WScript.Arguments
If args.Count < 8 Then
    WScript.Echo "usage: cscript //nologo sale.vbs HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT"
    WScript.Quit 2
End If

Set o = CreateObject("posauto.QELTarvixClass")
o.SetHostIP args(0)
o.SetPort args(1)
o.SetMid args(2)
o.SetTid args(3)
' OwnIP keys the message cipher; "127.0.0.1" is the default.

' An order identifier of 24 characters.
orderId = "ORD-" & Right("00000000000000000000" & Year(Now) & Month(Now) & Day(Now) & _
                         Hour(Now) & Minute(Now) & Second(Now), 20)

On Error Resume Next
result = o.DoSaleTran(args(4), args(5), args(6), orderId, args(7), "TL", "00")
If Err.Number <> 0 Then
    ' posauto could not run the transaction at all (poscomm.dll missing).
    WScript.Echo "error " & Hex(Err.Number) & ": " & Err.Description
    WScript.Quit 1
End If
On Error GoTo 0

WScript.Echo "result        " & result & "   (100: the exchange completed)"
WScript.Echo "approved      " & o.GetApprovedCode
WScript.Echo "response code " & o.GetResponseCode
WScript.Echo "response text " & o.GetResponseText
WScript.Echo "authcode      " & o.GetAuthcode
WScript.Echo "host log key  " & o.GetHostlogkey
WScript.Echo "points        " & o.GetPoint & " (" & o.GetPointTL & ")"
If result = "100" And o.GetApprovedCode = "1" Then WScript.Quit 0
WScript.Quit 1
