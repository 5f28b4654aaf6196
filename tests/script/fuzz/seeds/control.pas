program P;
type TProc = procedure(S: String) of object;
var n: Integer; p: TProc;
function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;
procedure Hello(S: String); begin Print(S) end;
procedure F(var a: Integer; out b: String; const c: Char); forward;
procedure F(var a: Integer; out b: String; const c: Char); begin a := a shl 2; b := c + c; end;
procedure Test;
var i, j: Integer; s: String;
begin
  for i := 10 downto 1 do begin if i = 5 then continue; if i = 2 then break; j := j + i end;
  while j > 0 do begin Dec(j, 7); try if j < 3 then Exit finally Print(j) end end;
  repeat Inc(i) until i > 5;
  s := Format('%d %s %.2f %x', [i, 'a', 1.5, 255]);
  s := FormatDateTime('dd.mm.yyyy hh:nn', EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6));
  try raise Exception.Create('x') except on E: Exception do Print(E.Message) end;
  try StrToInt('q') except Print(ExceptionMessage); end;
  with TStringList.Create do try Add('w') finally Free end;
  p := Hello; p('hi'); p := @Hello;
  Print(Fib(10)); Print(Copy(s, 2, 3) + IntToStr(Pos('.', s)));
  F(n, s, 'z');
end;
begin Test end.
