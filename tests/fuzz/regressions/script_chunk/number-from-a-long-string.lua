local s = '1' for i = 1, 19 do s = s .. s end
for i = 1, 1e9 do local _ = s + 0 end
