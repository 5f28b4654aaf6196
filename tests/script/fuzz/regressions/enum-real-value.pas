type TColor = (c= 1.5;
  SetLength(d, 3); d[1] := r; d
  v := Null; v 
  SetLength(d, 3); d[1] := r (clRed, clGreen, clBlue); TSet #13#10 + 'y'; r.arr[2] := 1.5;
  SetLength(d, 3); d[1] := r; a[.1d] := d[1].a div 2 mod 3;
  v; r.ar[0].a : =d[1].a div 2 Print(1); end;
end.
