local s = 'x' for i = 1, 18 do s = s .. s end
function f() for i = 1, 1e6 do pcall(game.keep, s) end end
for i = 1, 1e6 do pcall(game.keep, s) end
