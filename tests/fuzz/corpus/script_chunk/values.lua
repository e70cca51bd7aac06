function f(h, n, s)
    local t = {h = tostring(h), n = n * 2, s = s:upper(), list = {1, 2.5, "x", {deep = true}}}
    return game.echo(t, n, s, h)
end
