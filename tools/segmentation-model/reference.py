"""Plain numpy interpreters used to check the conversion: one runs the TFLite graph with
TFLite's NHWC semantics, the other runs the converted ONNX graph with ONNX's NCHW semantics.
They share no code, so a layout, padding or weight-order slip in the converter shows up as
a difference between them."""
import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

import tflite_reader as R


def _same(size, k, s, d=1):
    eff = (k - 1) * d + 1
    out = -(-size // s)
    total = max((out - 1) * s + eff - size, 0)
    return total // 2, total - total // 2


def _sigmoid(x):
    with np.errstate(over="ignore"):
        return 1 / (1 + np.exp(-x))


def _act(x, a):
    if a == R.ACT_NONE:
        return x
    if a == R.ACT_RELU:
        return np.maximum(x, 0)
    if a == R.ACT_RELU6:
        return np.clip(x, 0, 6)
    if a == R.ACT_RELU_N1_TO_1:
        return np.clip(x, -1, 1)
    if a == R.ACT_TANH:
        return np.tanh(x)
    raise ValueError(f"activation {a}")


def _windows_nhwc(x, kh, kw, sh, sw, dh, dw, padding):
    """[N, OH, OW, C, kh, kw] windows of x with TFLite padding (zeros) applied."""
    n, h, w, c = x.shape
    if padding == R.PADDING_SAME:
        pt, pb = _same(h, kh, sh, dh)
        pl, pr = _same(w, kw, sw, dw)
        x = np.pad(x, ((0, 0), (pt, pb), (pl, pr), (0, 0)))
    eh, ew = (kh - 1) * dh + 1, (kw - 1) * dw + 1
    win = sliding_window_view(x, (eh, ew), axis=(1, 2))[:, ::sh, ::sw, :, ::dh, ::dw]
    return win


def run_tflite(graph, x, keep_all=False):
    """Runs the graph on x (float32 NHWC); returns its output, or every tensor by index."""
    vals = {graph.inputs[0]: x.astype(np.float32)}

    def get(i):
        if i in vals:
            return vals[i]
        t = graph.tensors[i]
        if t.data is None:
            raise ValueError(f"tensor {t.name} has no value")
        return t.data

    for op in graph.operators:
        o = op.options
        ins = [get(i) for i in op.inputs if i >= 0]
        if op.op == R.DEQUANTIZE:
            y = ins[0].astype(np.float32)
        elif op.op == R.CONV_2D:
            x, w = ins[0], ins[1]
            win = _windows_nhwc(x, w.shape[1], w.shape[2], o["stride_h"], o["stride_w"],
                                o["dilation_h"], o["dilation_w"], o["padding"])
            y = np.einsum("nhwcij,oijc->nhwo", win, w, optimize=True)
            if len(ins) > 2:
                y = y + ins[2]
            y = _act(y, o["activation"])
        elif op.op == R.DEPTHWISE_CONV_2D:
            x, w = ins[0], ins[1]
            m = o["depth_multiplier"] or w.shape[3] // x.shape[3]
            win = _windows_nhwc(x, w.shape[1], w.shape[2], o["stride_h"], o["stride_w"],
                                o["dilation_h"], o["dilation_w"], o["padding"])
            win = np.repeat(win, m, axis=3)  # output channel c*m+k reads input channel c
            y = np.einsum("nhwcij,ijc->nhwc", win, w[0], optimize=True)
            if len(ins) > 2:
                y = y + ins[2]
            y = _act(y, o["activation"])
        elif op.op == R.AVERAGE_POOL_2D:
            x = ins[0]
            kh, kw = o["filter_h"], o["filter_w"]
            ones = np.ones(x.shape[:3] + (1,), np.float32)
            s = _windows_nhwc(x, kh, kw, o["stride_h"], o["stride_w"], 1, 1, o["padding"]).sum(axis=(4, 5))
            cnt = _windows_nhwc(ones, kh, kw, o["stride_h"], o["stride_w"], 1, 1, o["padding"]).sum(axis=(4, 5))
            y = _act(s / cnt, o["activation"])
        elif op.op == R.HARD_SWISH:
            x = ins[0]
            y = x * np.clip(x + 3, 0, 6) / 6
        elif op.op == R.RELU:
            y = np.maximum(ins[0], 0)
        elif op.op == R.LOGISTIC:
            y = _sigmoid(ins[0])
        elif op.op == R.ADD:
            y = _act(ins[0] + ins[1], o["activation"])
        elif op.op == R.MUL:
            y = _act(ins[0] * ins[1], o["activation"])
        elif op.op == R.RESIZE_BILINEAR:
            x = ins[0]
            oh, ow = int(ins[1][0]), int(ins[1][1])
            y = _resize_nhwc(x, oh, ow, o["align_corners"], o["half_pixel_centers"])
        elif op.op == R.CUSTOM and op.custom == "Convolution2DTransposeBias":
            x, w, b = ins
            pad, sw, sh = np.frombuffer(op.custom_options[:12], dtype="<i4")
            n, h, wd, c = x.shape
            co, kh, kw, _ = w.shape
            full = np.zeros((n, (h - 1) * sh + kh, (wd - 1) * sw + kw, co), np.float32)
            for i in range(kh):
                for j in range(kw):
                    full[:, i:i + (h - 1) * sh + 1:sh, j:j + (wd - 1) * sw + 1:sw, :] += \
                        np.einsum("nhwc,oc->nhwo", x, w[:, i, j, :])
            oh, ow = graph.tensors[op.outputs[0]].shape[1:3]
            th, tw = full.shape[1] - oh, full.shape[2] - ow
            pt, pl = (th // 2, tw // 2) if pad == 1 else (0, 0)
            y = full[:, pt:pt + oh, pl:pl + ow, :] + b.reshape(-1)
        else:
            raise ValueError(f"unsupported operator {op.name}")
        vals[op.outputs[0]] = y.astype(np.float32)
    return vals if keep_all else vals[graph.outputs[0]]


def _resize_nhwc(x, oh, ow, align_corners, half_pixel):
    n, h, w, c = x.shape

    def coords(out, inp):
        o = np.arange(out, dtype=np.float64)
        if align_corners and out > 1:
            v = o * (inp - 1) / (out - 1)
        elif half_pixel:
            v = (o + 0.5) * inp / out - 0.5
        else:
            v = o * inp / out
        lo = np.floor(v)
        frac = v - lo
        i0 = np.clip(lo, 0, inp - 1).astype(int)
        i1 = np.clip(np.ceil(v), 0, inp - 1).astype(int)
        return i0, i1, frac

    y0, y1, fy = coords(oh, h)
    x0, x1, fx = coords(ow, w)
    fy = fy[None, :, None, None]
    fx = fx[None, None, :, None]
    top = x[:, y0][:, :, x0] * (1 - fx) + x[:, y0][:, :, x1] * fx
    bot = x[:, y1][:, :, x0] * (1 - fx) + x[:, y1][:, :, x1] * fx
    return top * (1 - fy) + bot * fy


# ---------------------------------------------------------------------------------------------
# ONNX side (NCHW)

def run_onnx(model, x, keep_all=False):
    """Runs the ONNX graph on x (float32 NCHW); returns its output, or every value by name."""
    from onnx import numpy_helper
    g = model.graph
    vals = {i.name: numpy_helper.to_array(i) for i in g.initializer}
    vals[g.input[0].name] = x.astype(np.float32)
    for node in g.node:
        a = {at.name: _attr(at) for at in node.attribute}
        ins = [vals[i] if i else None for i in node.input]
        t = node.op_type
        if t == "Conv":
            y = _conv_nchw(ins[0], ins[1], a.get("strides", [1, 1]), a.get("pads", [0, 0, 0, 0]),
                           a.get("dilations", [1, 1]), a.get("group", 1))
            if len(ins) > 2:
                y = y + ins[2].reshape(1, -1, 1, 1)
        elif t == "ConvTranspose":
            xx, w = ins[0], ins[1]  # w: [Cin, Cout, kh, kw]
            s = a["strides"]
            p = a.get("pads", [0, 0, 0, 0])
            n, c, h, wd = xx.shape
            _, co, kh, kw = w.shape
            full = np.zeros((n, co, (h - 1) * s[0] + kh, (wd - 1) * s[1] + kw), np.float32)
            for i in range(kh):
                for j in range(kw):
                    full[:, :, i:i + (h - 1) * s[0] + 1:s[0], j:j + (wd - 1) * s[1] + 1:s[1]] += \
                        np.einsum("nchw,co->nohw", xx, w[:, :, i, j])
            y = full[:, :, p[0]:full.shape[2] - p[2], p[1]:full.shape[3] - p[3]]
            if len(ins) > 2:
                y = y + ins[2].reshape(1, -1, 1, 1)
        elif t == "Relu":
            y = np.maximum(ins[0], 0)
        elif t == "Sigmoid":
            y = _sigmoid(ins[0])
        elif t == "HardSigmoid":
            y = np.clip(a.get("alpha", 0.2) * ins[0] + a.get("beta", 0.5), 0, 1)
        elif t == "Tanh":
            y = np.tanh(ins[0])
        elif t == "Clip":
            y = np.clip(ins[0], ins[1], ins[2])
        elif t == "Mul":
            y = ins[0] * ins[1]
        elif t == "Add":
            y = ins[0] + ins[1]
        elif t == "GlobalAveragePool":
            y = ins[0].mean(axis=(2, 3), keepdims=True)
        elif t == "AveragePool":
            y = _avgpool_nchw(ins[0], a["kernel_shape"], a.get("strides", [1, 1]), a.get("pads", [0, 0, 0, 0]),
                              a.get("count_include_pad", 0))
        elif t == "Resize":
            n, c, h, w = ins[0].shape
            if len(ins) > 3 and ins[3] is not None and ins[3].size:
                oh, ow = int(ins[3][2]), int(ins[3][3])
                sh, sw = oh / h, ow / w
            else:
                sh, sw = float(ins[2][2]), float(ins[2][3])
                oh, ow = int(np.floor(h * sh)), int(np.floor(w * sw))
            mode = a.get("coordinate_transformation_mode", b"half_pixel").decode()
            y = _resize_onnx(ins[0], oh, ow, sh, sw, mode)
        elif t == "Identity":
            y = ins[0]
        else:
            raise ValueError(f"unsupported ONNX op {t}")
        vals[node.output[0]] = y.astype(np.float32)
    return vals if keep_all else vals[g.output[0].name]


def _attr(at):
    from onnx import helper
    return helper.get_attribute_value(at)


def _conv_nchw(x, w, s, p, d, group):
    x = np.pad(x, ((0, 0), (0, 0), (p[0], p[2]), (p[1], p[3])))
    co, cig, kh, kw = w.shape
    eh, ew = (kh - 1) * d[0] + 1, (kw - 1) * d[1] + 1
    win = sliding_window_view(x, (eh, ew), axis=(2, 3))[:, :, ::s[0], ::s[1], ::d[0], ::d[1]]
    outs = []
    cpg = co // group
    for gi in range(group):
        wg = w[gi * cpg:(gi + 1) * cpg]
        xg = win[:, gi * cig:(gi + 1) * cig]
        outs.append(np.einsum("nchwij,ocij->nohw", xg, wg, optimize=True))
    return np.concatenate(outs, axis=1)


def _avgpool_nchw(x, k, s, p, include_pad):
    xp = np.pad(x, ((0, 0), (0, 0), (p[0], p[2]), (p[1], p[3])))
    ones = np.pad(np.ones_like(x[:, :1]), ((0, 0), (0, 0), (p[0], p[2]), (p[1], p[3])))
    sw = sliding_window_view(xp, tuple(k), axis=(2, 3))[:, :, ::s[0], ::s[1]].sum(axis=(4, 5))
    if include_pad:
        return sw / (k[0] * k[1])
    cnt = sliding_window_view(ones, tuple(k), axis=(2, 3))[:, :, ::s[0], ::s[1]].sum(axis=(4, 5))
    return sw / cnt


def _resize_onnx(x, oh, ow, sh, sw, mode):
    n, c, h, w = x.shape

    def coords(out, inp, scale):
        o = np.arange(out, dtype=np.float64)
        if mode == "half_pixel":
            v = (o + 0.5) / scale - 0.5
        elif mode == "align_corners":
            v = o * (inp - 1) / (out - 1) if out > 1 else np.zeros_like(o)
        else:
            v = o / scale
        v = np.clip(v, 0, inp - 1)
        i0 = np.floor(v).astype(int)
        i1 = np.minimum(i0 + 1, inp - 1)
        return i0, i1, v - i0

    y0, y1, fy = coords(oh, h, sh)
    x0, x1, fx = coords(ow, w, sw)
    fy = fy[None, None, :, None]
    fx = fx[None, None, None, :]
    top = x[:, :, y0][:, :, :, x0] * (1 - fx) + x[:, :, y0][:, :, :, x1] * fx
    bot = x[:, :, y1][:, :, :, x0] * (1 - fx) + x[:, :, y1][:, :, :, x1] * fx
    return top * (1 - fy) + bot * fy


def main(argv=None):
    """Writes a reference pair for checking another runtime: the photo stretched to the model's
    input (float32 NCHW, RGB 0..1) and the TFLite graph's output for it (float32 NCHW)."""
    import argparse
    import skimage.io
    import skimage.transform
    ap = argparse.ArgumentParser(description=main.__doc__.splitlines()[0])
    ap.add_argument("tflite")
    ap.add_argument("image")
    ap.add_argument("input_out")
    ap.add_argument("output_out")
    args = ap.parse_args(argv)
    with open(args.tflite, "rb") as f:
        graph = R.read(f.read())
    shape = graph.tensors[graph.inputs[0]].shape
    image = skimage.io.imread(args.image)[..., :3]
    x = skimage.transform.resize(image, shape[1:3], anti_aliasing=False).astype(np.float32)[None]
    y = run_tflite(graph, x)
    np.ascontiguousarray(x.transpose(0, 3, 1, 2)).tofile(args.input_out)
    np.ascontiguousarray(y.transpose(0, 3, 1, 2)).tofile(args.output_out)
    return 0


if __name__ == "__main__":
    import sys
    sys.exit(main())
