#!/usr/bin/env python3
"""Converts the person-segmentation TFLite model into an equivalent ONNX graph.

TFLite keeps activations NHWC; the ONNX graph keeps them NCHW, so only the graph's input
and the constant weights are transposed. fp16 weights behind DEQUANTIZE become float32
initialisers. The graph takes "input" as float32 [1, 3, H, W] (RGB, 0..1) and yields
"output" as float32 [1, C, H, W] (person probability for the one-channel model).
"""
import argparse
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tflite_reader as R  # noqa: E402

OPSET = 13
TRANSPOSE_CONV_BIAS = "Convolution2DTransposeBias"


class ConversionError(Exception):
    pass


def same_pads(size, kernel, stride, dilation=1):
    """TFLite SAME padding: the extra pixel goes after (bottom/right)."""
    eff = (kernel - 1) * dilation + 1
    out = -(-size // stride)
    total = max((out - 1) * stride + eff - size, 0)
    return total // 2, total - total // 2


def nchw_shape(shape):
    return (shape[0], shape[3], shape[1], shape[2]) if len(shape) == 4 else tuple(shape)


class Converter:
    def __init__(self, graph):
        self.g = graph
        self.nodes = []
        self.inits = []
        self.consts = {}      # tensor index -> float32 numpy (TFLite layout)
        self.names = {}       # tensor index -> ONNX value name
        self.counter = 0

    def fresh(self, base):
        self.counter += 1
        return f"{base}_{self.counter}"

    def init(self, base, array):
        name = self.fresh(base)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def const(self, idx):
        if idx in self.consts:
            return self.consts[idx]
        t = self.g.tensors[idx]
        if t.data is None:
            return None
        return t.data.astype(np.float32) if t.data.dtype == np.float16 else t.data

    def value(self, idx):
        """ONNX name of an activation (or a broadcastable constant operand)."""
        if idx in self.names:
            return self.names[idx]
        c = self.const(idx)
        if c is None:
            raise ConversionError(f"tensor {self.g.tensors[idx].name} is used before it is produced")
        c = c.astype(np.float32)
        if c.ndim == 4:
            c = c.transpose(0, 3, 1, 2)
        elif c.ndim == 1 and c.size > 1:
            c = c.reshape(-1, 1, 1)  # per-channel operand against NCHW
        name = self.init("const", c)
        self.names[idx] = name
        return name

    def weight(self, op, pos):
        c = self.const(op.inputs[pos])
        if c is None:
            raise ConversionError(f"{op.name}: weights must be constant")
        return c.astype(np.float32)

    def emit(self, node_type, inputs, out_name, act, op, **attrs):
        """Adds the node, followed by its fused activation when it has one."""
        if act == R.ACT_NONE:
            self.nodes.append(helper.make_node(node_type, inputs, [out_name], **attrs))
            return
        pre = self.fresh(out_name + "_pre")
        if act == R.ACT_RELU:
            post = helper.make_node("Relu", [pre], [out_name])
        elif act in (R.ACT_RELU6, R.ACT_RELU_N1_TO_1):
            lo, hi = (0.0, 6.0) if act == R.ACT_RELU6 else (-1.0, 1.0)
            post = helper.make_node("Clip", [pre, self.init("lo", np.array(lo, np.float32)),
                                             self.init("hi", np.array(hi, np.float32))], [out_name])
        elif act == R.ACT_TANH:
            post = helper.make_node("Tanh", [pre], [out_name])
        else:
            raise ConversionError(f"{op.name}: unsupported fused activation {act}")
        self.nodes.append(helper.make_node(node_type, inputs, [pre], **attrs))
        self.nodes.append(post)

    def conv(self, op, depthwise):
        o = op.options
        x = self.g.tensors[op.inputs[0]]
        w = self.weight(op, 1)
        _, h, wd, cin = x.shape
        kh, kw = w.shape[1], w.shape[2]
        if depthwise:
            # [1, kh, kw, cin * multiplier] -> [cin * multiplier, 1, kh, kw], one group per input channel
            wo = w.transpose(3, 0, 1, 2)
            group = cin
        else:
            # [cout, kh, kw, cin] -> [cout, cin, kh, kw]
            wo = w.transpose(0, 3, 1, 2)
            group = 1
        pads = [0, 0, 0, 0]
        if o["padding"] == R.PADDING_SAME:
            t, b = same_pads(h, kh, o["stride_h"], o["dilation_h"])
            left, r = same_pads(wd, kw, o["stride_w"], o["dilation_w"])
            pads = [t, left, b, r]
        inputs = [self.value(op.inputs[0]), self.init("w", wo)]
        if len(op.inputs) > 2 and op.inputs[2] >= 0:
            inputs.append(self.init("b", self.weight(op, 2).reshape(-1)))
        self.emit("Conv", inputs, self.out_name(op), o["activation"], op,
                  kernel_shape=[kh, kw], strides=[o["stride_h"], o["stride_w"]],
                  dilations=[o["dilation_h"], o["dilation_w"]], pads=pads, group=group)

    def transpose_conv_bias(self, op):
        opts = op.custom_options or b""
        if len(opts) < 12:
            raise ConversionError(f"{op.name}: custom options too short")
        padding, stride_w, stride_h = np.frombuffer(opts[:12], dtype="<i4")
        w = self.weight(op, 1)          # [cout, kh, kw, cin]
        b = self.weight(op, 2).reshape(-1)
        x = self.g.tensors[op.inputs[0]]
        y = self.g.tensors[op.outputs[0]]
        cout, kh, kw, _ = w.shape
        _, h, wd, _ = x.shape
        _, oh, ow, _ = y.shape
        if padding not in (1, 2):  # 1 SAME, 2 VALID in the kernel's parameter struct
            raise ConversionError(f"{op.name}: unknown padding {padding}")
        # TFLite crops the full transposed output to the output shape; SAME puts the odd pixel last.
        full_h = (h - 1) * stride_h + kh
        full_w = (wd - 1) * stride_w + kw
        th, tw = full_h - oh, full_w - ow
        if padding == 1:
            pt, pl = th // 2, tw // 2
        else:
            pt = pl = 0
        pb, pr = th - pt, tw - pl
        if pb < 0 or pr < 0:
            raise ConversionError(f"{op.name}: output shape does not fit the transposed convolution")
        self.nodes.append(helper.make_node(
            "ConvTranspose", [self.value(op.inputs[0]), self.init("w", w.transpose(3, 0, 1, 2)),
                              self.init("b", b)],
            [self.out_name(op)], kernel_shape=[int(kh), int(kw)], strides=[int(stride_h), int(stride_w)],
            pads=[int(pt), int(pl), int(pb), int(pr)]))

    def pool(self, op):
        o = op.options
        x = self.g.tensors[op.inputs[0]]
        _, h, w, _ = x.shape
        out = self.out_name(op)
        if o["padding"] == R.PADDING_VALID and o["filter_h"] == h and o["filter_w"] == w:
            self.emit("GlobalAveragePool", [self.value(op.inputs[0])], out, o["activation"], op)
            return
        pads = [0, 0, 0, 0]
        if o["padding"] == R.PADDING_SAME:
            t, b = same_pads(h, o["filter_h"], o["stride_h"])
            left, r = same_pads(w, o["filter_w"], o["stride_w"])
            pads = [t, left, b, r]
        self.emit("AveragePool", [self.value(op.inputs[0])], out, o["activation"], op,
                  kernel_shape=[o["filter_h"], o["filter_w"]], strides=[o["stride_h"], o["stride_w"]],
                  pads=pads, count_include_pad=0)

    def resize(self, op):
        o = op.options
        x = self.g.tensors[op.inputs[0]]
        size = self.const(op.inputs[1])
        if size is None:
            raise ConversionError(f"{op.name}: output size must be constant")
        if o["align_corners"]:
            mode = "align_corners"
        elif o["half_pixel_centers"]:
            mode = "half_pixel"
        else:
            mode = "asymmetric"
        # Output sizes rather than scales: a scale like 7/3 in float32 may floor to one pixel short.
        sizes = np.array([x.shape[0], x.shape[3], int(size[0]), int(size[1])], np.int64)
        self.nodes.append(helper.make_node(
            "Resize", [self.value(op.inputs[0]), self.init("roi", np.zeros(0, np.float32)),
                       self.init("scales", np.zeros(0, np.float32)), self.init("sizes", sizes)],
            [self.out_name(op)], mode="linear", coordinate_transformation_mode=mode))

    def out_name(self, op):
        idx = op.outputs[0]
        name = self.g.tensors[idx].name.replace("/", "_").replace(":", "_") + f"_{idx}"
        self.names[idx] = name
        return name

    def convert(self):
        g = self.g
        if len(g.inputs) != 1 or len(g.outputs) != 1:
            raise ConversionError("expected one input and one output")
        inp = g.tensors[g.inputs[0]]
        if len(inp.shape) != 4 or inp.dtype != np.float32:
            raise ConversionError("expected a float32 NHWC image input")
        self.names[g.inputs[0]] = "input"
        for op in g.operators:
            if op.op == R.DEQUANTIZE:
                c = g.tensors[op.inputs[0]].data
                if c is None or c.dtype != np.float16:
                    # Integer weights would need their scale and zero point; this model has none.
                    raise ConversionError("DEQUANTIZE is supported for constant float16 weights only")
                self.consts[op.outputs[0]] = c.astype(np.float32)
            elif op.op == R.CONV_2D:
                self.conv(op, depthwise=False)
            elif op.op == R.DEPTHWISE_CONV_2D:
                self.conv(op, depthwise=True)
            elif op.op == R.HARD_SWISH:
                x = self.value(op.inputs[0])
                hs = self.fresh("hsig")
                self.nodes.append(helper.make_node("HardSigmoid", [x], [hs], alpha=1.0 / 6.0, beta=0.5))
                self.nodes.append(helper.make_node("Mul", [x, hs], [self.out_name(op)]))
            elif op.op == R.RELU:
                self.nodes.append(helper.make_node("Relu", [self.value(op.inputs[0])], [self.out_name(op)]))
            elif op.op == R.LOGISTIC:
                self.nodes.append(helper.make_node("Sigmoid", [self.value(op.inputs[0])], [self.out_name(op)]))
            elif op.op in (R.ADD, R.MUL):
                a, b = self.value(op.inputs[0]), self.value(op.inputs[1])
                self.emit("Add" if op.op == R.ADD else "Mul", [a, b], self.out_name(op),
                          op.options["activation"], op)
            elif op.op == R.AVERAGE_POOL_2D:
                self.pool(op)
            elif op.op == R.RESIZE_BILINEAR:
                self.resize(op)
            elif op.op == R.CUSTOM and op.custom == TRANSPOSE_CONV_BIAS:
                self.transpose_conv_bias(op)
            else:
                raise ConversionError(f"unsupported operator {op.name}")
        out_idx = g.outputs[0]
        if out_idx not in self.names:
            raise ConversionError("the graph's output is never produced")
        self.nodes.append(helper.make_node("Identity", [self.names[out_idx]], ["output"]))
        graph = helper.make_graph(
            self.nodes, "person_segmentation",
            [helper.make_tensor_value_info("input", TensorProto.FLOAT, list(nchw_shape(inp.shape)))],
            [helper.make_tensor_value_info("output", TensorProto.FLOAT,
                                           list(nchw_shape(g.tensors[out_idx].shape)))],
            self.inits)
        model = helper.make_model(graph, producer_name="sonvelle-segmentation-model",
                                  opset_imports=[helper.make_opsetid("", OPSET)])
        model.ir_version = 7
        onnx.checker.check_model(model)
        return model


def convert_bytes(data):
    graph = R.read(data)
    try:
        return Converter(graph).convert()
    except (ValueError, IndexError, KeyError, TypeError, ZeroDivisionError) as e:
        # Shapes or options that contradict each other in a damaged file.
        raise ConversionError(f"malformed graph: {e}") from e


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("tflite")
    ap.add_argument("onnx")
    args = ap.parse_args(argv)
    try:
        with open(args.tflite, "rb") as f:
            data = f.read()
        model = convert_bytes(data)
    except OSError as e:
        print(f"convert_tflite_to_onnx: cannot read {args.tflite}: {e.strerror}", file=sys.stderr)
        return 1
    except (R.FormatError, ConversionError, onnx.checker.ValidationError) as e:
        print(f"convert_tflite_to_onnx: {args.tflite}: {e}", file=sys.stderr)
        return 1
    tmp = args.onnx + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(args.onnx)), exist_ok=True)
    with open(tmp, "wb") as f:
        f.write(model.SerializeToString())
    os.replace(tmp, args.onnx)
    return 0


if __name__ == "__main__":
    sys.exit(main())
