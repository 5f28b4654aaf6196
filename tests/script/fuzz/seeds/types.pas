type TColor = (clRed, clGreen, clBlue); TSet = set of TColor;
  TRec = record a: Integer; s: String; arr: array[1..3] of Double; end;
var r: TRec; s: TSet; d: array of TRec; v: Variant; i: Integer;
function Sum(const a: array of Integer): Integer; var i: Integer; begin Result := 0; for i := Low(a) to High(a) do Result := Result + a[i] end;
begin
  s := [clRed, clBlue]; if clRed in s then Include(s, clGreen);
  r.a := 5; r.s := 'x' + #13#10 + 'y'; r.arr[2] := 1.5;
  SetLength(d, 3); d[1] := r; d[1].a := d[1].a div 2 mod 3;
  v := Null; v := 'abc'; v := v + 1.5;
  Print(Sum([1, 2, 3]) + Round(r.arr[2]));
  case r.a of 1..3: Print('a'); 5: Print('b') else Print('c') end;
  case r.s of 'x': Print(1); end;
end.
